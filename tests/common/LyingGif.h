#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

// A GIF that lies about its size: its screen is 256 x 256, its one frame 65535 x 65535, and its compressed
// data is of the costliest kind, every code naming a string one pixel longer than the last, so that each
// table's worth (about 6 KB) stands for eight million pixels. The reader's size is the screen's; decoding it
// takes seconds per hundred kilobytes of data. Written byte by byte, about dataBytes long.
inline std::string lyingGif(std::size_t dataBytes)
{
    std::string g = "GIF89a";
    auto le16 = [&g](int v) {
        g += char(v & 0xFF);
        g += char((v >> 8) & 0xFF);
    };
    le16(256);
    le16(256);
    g += char(0x80); // a global colour table of two colours
    g += char(0);
    g += char(0);
    g += std::string("\xFF\x00\xFF\x00\x00\x00", 6); // magenta, black
    g += char(0x2C); // the image descriptor
    le16(0);
    le16(0);
    le16(65535);
    le16(65535);
    g += char(0);
    g += char(2); // the smallest code size: clear is 4, end is 5, the first free code 6

    std::string data;
    std::uint32_t bits = 0;
    int count = 0;
    auto put = [&](int code, int size) {
        bits |= std::uint32_t(code) << count;
        count += size;
        while (count >= 8) {
            data += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    put(4, 3);
    while (data.size() < dataBytes) {
        int size = 3;
        put(0, size);
        for (int next = 6; next < 4096;) {
            put(next, size); // one longer than the last string: the last one and its own first pixel
            ++next;
            if (next == (1 << size) && size < 12)
                ++size;
        }
        put(4, 12); // the table is full: clear it and start again
    }
    put(5, 3);
    if (count > 0)
        data += char(bits & 0xFF);
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - i);
        g += char(n);
        g += data.substr(i, n);
    }
    g += char(0);
    g += char(0x3B);
    return g;
}
