#pragma once

#include <QFont>
#include <QRect>

// Dialog templates give positions in dialog units: a quarter of the dialog font's average character width
// across, an eighth of its height down. This converts them to pixels for one dialog font.
class DialogUnits
{
public:
    explicit DialogUnits(const QFont &dialogFont);

    int x(int units) const;
    int y(int units) const;
    QRect rect(int x, int y, int width, int height) const;

    int baseX() const { return m_baseX; }
    int baseY() const { return m_baseY; }

private:
    int m_baseX;
    int m_baseY;
};
