#pragma once

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QWidget>

// A dark desktop theme for as long as it lives: light text on dark fields and windows.
class DarkPalette
{
public:
    DarkPalette()
        : m_was(QApplication::palette())
    {
        QPalette dark;
        for (auto role : { QPalette::Window, QPalette::Button, QPalette::AlternateBase })
            dark.setColor(role, QColor(53, 53, 53));
        dark.setColor(QPalette::Base, QColor(42, 42, 42));
        for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
            dark.setColor(role, QColor(240, 240, 240));
        QApplication::setPalette(dark);
    }
    ~DarkPalette() { QApplication::setPalette(m_was); }
    DarkPalette(const DarkPalette &) = delete;
    DarkPalette &operator=(const DarkPalette &) = delete;

private:
    QPalette m_was;
};

// Pixels of a widget's picture darker than mid grey: dark text on a light background shows as some.
inline int darkPixels(QWidget *w, const QRect &area = {})
{
    const QImage image = w->grab(area.isNull() ? QRect(QPoint(0, 0), w->size()) : area).toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 96;
    return n;
}
