#pragma once

#include "dialogs/CDlgGazo1.h"
#include "dialogs/CDlgGazo2.h"
#include "platform/IdleDelete.h"

#include <QPointer>

// One opener's pair of album windows (the main window and the next-month window each have one). A slot
// empties itself when its window is deleted; the flag is 1 while the window in the slot is open.
struct AlbumSlots
{
    QPointer<CDlgGazo1> m_pGazo1;
    QPointer<CDlgGazo2> m_pGazo2;
    int m_albumOpen1 = 0;
    int m_albumOpen2 = 0;

    AlbumSlots() = default;
    AlbumSlots(const AlbumSlots &) = delete;
    AlbumSlots &operator=(const AlbumSlots &) = delete;
    // An opener that ends takes its album windows with it.
    ~AlbumSlots() { closeAll(); }

    // Destroys the opener's album windows (each writes its placement) and empties both slots. Openers call it
    // when they end, or before a command that wants no album of theirs open. A window goes from the screen at
    // once and is deleted once a box it may have up has closed.
    void closeAll()
    {
        idledelete::later(m_pGazo1.data());
        idledelete::later(m_pGazo2.data());
        m_pGazo1 = nullptr;
        m_pGazo2 = nullptr;
        m_albumOpen1 = 0;
        m_albumOpen2 = 0;
    }
};
