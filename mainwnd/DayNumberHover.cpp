/*
 * Keeps at most one article popup per owner: a move opens one when the pointer is on a day-number
 * box whose cell has text, keeps it shown while the pointer stays in that box, and closes it once
 * the pointer leaves. `destroy` closes it, and the destructor calls it too.
 */
#include "mainwnd/DayNumberHover.h"

#include "dialogs/AlbumPlacement.h"
#include "mainwnd/NumberBoxes.h"
#include "platform/Cp932.h"

#include <QWidget>

void DayNumberHover::destroy()
{
    // Deleting a null pointer does nothing, so `destroy` is harmless when no popup is open.
    delete m_pPopup.data();
    m_pPopup = nullptr;
}

bool DayNumberHover::move(QWidget *owner, int ownerId, QPoint p, const Page &page, const Style &style,
    const std::function<QString(int cell)> &cellText)
{
    if (style.popup != 1)
        return false;
    const int P = page.columnPitch;
    const int R = page.rowPitch;
    // A box is looked up only while no popup is open; an open popup is kept or closed by the block
    // below.
    if (!m_pPopup) {
        const auto box = numberboxes::find(p, P, R, page.firstColumn, page.daysInMonth);
        if (!box) {
            owner->unsetCursor();
        } else {
            owner->setCursor(Qt::PointingHandCursor);
            QString text = cellText(box->cell());
            // The cell's last line break is no line of its own.
            if (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            // A cell that is empty, or holds only a line break, shows the hand cursor but no
            // popup.
            if (!text.isEmpty()) {
                auto *popup = new CDlgPopup(owner);
                const QPoint a = numberboxes::anchor(box->row, box->column, P, R);
                popup->m_cellX = a.x();
                popup->m_cellY = a.y();
                popup->m_cellHeight = numberboxes::kBoxHeight;
                popup->m_text = text;
                popup->m_pointSize = popupPointSize(style.mojiSize);
                popup->m_faceName
                    = cp932::decode(box->day == numberboxes::kMemoDay ? style.memoFont : style.kijiFont);
                popup->m_owner = ownerId;
                popup->create(owner, albumplacement::fullScreenClient());
                m_pPopup = popup;
                m_popupRow = box->row;
                m_popupColumn = box->column;
            }
        }
    }
    if (m_pPopup) {
        // Leaving the remembered box, even onto another number, closes the popup; the next move
        // may then open that number's popup.
        if (numberboxes::inside(p, m_popupRow, m_popupColumn, P, R)) {
            m_pPopup->show();
            owner->setCursor(Qt::PointingHandCursor);
        } else {
            destroy();
            owner->unsetCursor();
        }
    }
    return true;
}
