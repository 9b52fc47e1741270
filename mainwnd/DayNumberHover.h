#pragma once

#include "dialogs/CDlgPopup.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

class QWidget;

// The article popup over a calendar page's day numbers, for the window that shows the page (the main window
// or the next-month window): it appears when the pointer rests on a number whose cell holds text and goes
// as soon as the pointer leaves that number.
class DayNumberHover
{
public:
    struct Page
    {
        int columnPitch = 0; // P
        int rowPitch = 0; // R
        int firstColumn = 0;
        int daysInMonth = 0;
    };
    struct Style
    {
        int popup = 1; // the Popup setting: 0 no popups
        int mojiSize = 16;
        std::string kijiFont; // CP932 face names as the settings hold them
        std::string memoFont;
    };

    ~DayNumberHover() { destroy(); }

    // One pointer move at p (owner's client coordinates). cellText gives the text of a cell (0-36, 37 the
    // memo). ownerId: 0 the main window, 1 the next-month window. False when popups are off (the move then
    // means nothing more to the owner).
    bool move(QWidget *owner, int ownerId, QPoint p, const Page &page, const Style &style,
        const std::function<QString(int cell)> &cellText);
    void destroy();

    QPointer<CDlgPopup> m_pPopup;
    int m_popupRow = -1;
    int m_popupColumn = -1;
};
