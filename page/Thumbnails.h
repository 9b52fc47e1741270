#pragma once

#include <QImage>
#include <array>
#include <string>

// The small pictures of the days that have images: the first image of each day (slots 0-30) and of the
// month memo (slot 31). A file that is missing, unreadable or not a picture leaves its slot empty, and the
// painter then marks that day with a star instead.
class Thumbnails
{
public:
    static constexpr int kSlots = 32;
    // Pictures are decoded no larger than this, so a large photo costs little memory.
    static constexpr int kDecodeSize = 128;
    // A format that cannot decode at a reduced size (PNG, GIF, BMP, ...) decodes the whole picture first,
    // which for a very large one would hold the window for seconds at every month change. Above this many
    // pixels, read from the file's header, such a picture is not decoded and its day shows the star.
    static constexpr qint64 kWholeDecodePixels = 4096LL * 4096;

    // Loads every slot anew from the first path of its list (paths joined by ";", CP932 bytes). Does
    // nothing at all when markGazo is 0, so pictures already loaded stay.
    void load(int markGazo, const std::array<int, kSlots> &imageFlags,
        const std::array<std::string, kSlots> &imageLists);

    void clear();

    const QImage &image(int slot) const { return m_images[static_cast<std::size_t>(slot)]; }
    const std::string &path(int slot) const { return m_paths[static_cast<std::size_t>(slot)]; }
    const std::array<QImage, kSlots> &images() const { return m_images; }

    // The first path of a list: the text before the first ";".
    static std::string firstPath(const std::string &list);
    // Decodes one file: regular files only, scaled while decoding. A null image when it cannot, or when
    // its format decodes only whole and it has more than kWholeDecodePixels pixels.
    static QImage loadPicture(const std::string &cp932Path);

private:
    std::array<QImage, kSlots> m_images;
    std::array<std::string, kSlots> m_paths;
};
