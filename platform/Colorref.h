#pragma once

#include <QColor>
#include <cstdint>
#include <string>
#include <string_view>

// The settings file stores colours as the decimal value of 0x00BBGGRR.
using COLORREF = std::uint32_t;

constexpr COLORREF rgbColor(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int redOf(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int greenOf(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int blueOf(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

inline QColor toQColor(COLORREF c)
{
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

inline COLORREF fromQColor(const QColor &c)
{
    return rgbColor(c.red(), c.green(), c.blue());
}

// Decimal text, as written to the settings file.
inline std::string colorrefText(COLORREF c)
{
    return std::to_string(c);
}
