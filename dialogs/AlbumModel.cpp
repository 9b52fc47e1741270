/*
 * Keeps an album's image paths, the selected index and path, and the joined semicolon list written
 * back to the data file. Each change to the paths is followed by rebuild or a matching clear,
 * keeping m_imageList in step with m_images. split loads the list; the other members edit it and
 * move the selection along. Free helpers check a typed path, build an album title, pick an album
 * window slot and turn a transparency percentage into alpha.
 */
#include "dialogs/AlbumModel.h"

#include "platform/Cp932.h"

#include <algorithm>

namespace {

// Removes every "][" from a piece. Both are ASCII and below 0x80 but "]" (0x5D) can be a CP932 trail byte,
// so the search is character-aware.
std::string withoutBrackets(std::string piece)
{
    std::size_t at = cp932::find(piece, "][");
    while (at != std::string::npos) {
        piece.erase(at, 2);
        at = cp932::find(piece, "][", at);
    }
    return piece;
}

} // namespace

void AlbumModel::split(const std::string &list, const ExistsFn &exists)
{
    m_images.clear();
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t semi = list.find(';', start); // ";" (0x3B) never hides in a trail byte
        const std::size_t end = semi == std::string::npos ? list.size() : semi;
        std::string piece = list.substr(start, end - start);
        // A piece holding "][" is kept as it is only when exists is given and reports the path as
        // there; otherwise, including with no exists function, the brackets are removed.
        if (cp932::find(piece, "][") != std::string::npos && !(exists && exists(piece)))
            piece = withoutBrackets(std::move(piece));
        // Empty pieces, from ";;" or a trailing ";", are dropped.
        if (!piece.empty())
            m_images.push_back(std::move(piece));
        if (semi == std::string::npos)
            break;
        start = semi + 1;
    }
    rebuild();
    // A single image is always selected; with more, the selection moves only when it lies past the
    // end.
    if (m_images.size() == 1) {
        m_selIndex = 0;
        m_selPath = m_images[0];
    } else if (!m_images.empty() && m_selIndex >= imageCount()) {
        // A reload with fewer images keeps no selection past the end.
        m_selIndex = imageCount() - 1;
        m_selPath = m_selIndex >= 0 ? m_images[static_cast<std::size_t>(m_selIndex)] : std::string();
    }
}

void AlbumModel::rebuild()
{
    m_imageList.clear();
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        if (i > 0)
            m_imageList += ';';
        m_imageList += m_images[i];
    }
}

void AlbumModel::select(int index)
{
    if (index < 0 || index >= imageCount())
        return;
    m_selIndex = index;
    m_selPath = m_images[static_cast<std::size_t>(index)];
}

bool AlbumModel::add(const std::string &path)
{
    if (isFull() || path.empty())
        return false;
    // The new path goes at the end and becomes the selection, its index being the count before the
    // push.
    m_selIndex = imageCount();
    m_images.push_back(path);
    m_selPath = path;
    rebuild();
    return true;
}

AlbumModel::DropResult AlbumModel::drop(const std::vector<std::string> &paths)
{
    DropResult r;
    if (isFull()) {
        r.refusedFull = true;
        return r;
    }
    // Paths are taken in order until the album is full, leaving the rest out, and reachedLimit
    // tells the caller; empty paths are skipped.
    for (const std::string &p : paths) {
        if (isFull())
            break;
        if (p.empty())
            continue;
        m_images.push_back(p);
        r.changed = true;
    }
    if (!r.changed)
        return r;
    rebuild();
    // Only a drop into an empty album sets a selection; otherwise the existing one stays.
    if (imageCount() == 1) {
        m_selIndex = 0;
        m_selPath = m_images[0];
    }
    r.reachedLimit = isFull();
    return r;
}

bool AlbumModel::deleteAll()
{
    if (m_images.empty())
        return false;
    m_images.clear();
    m_imageList.clear();
    m_selPath.clear();
    m_selIndex = -1;
    return true;
}

bool AlbumModel::deleteSelected()
{
    const int i = m_selIndex;
    if (m_images.empty() || i < 0 || i >= imageCount())
        return false;
    m_images.erase(m_images.begin() + i);
    if (m_images.empty()) {
        m_selIndex = 0;
        m_selPath.clear();
    } else {
        // The selection moves to the image before the removed one, or stays at 0 when the first
        // was removed: removing index 2 of four selects index 1.
        m_selIndex = i == 0 ? 0 : i - 1;
        m_selPath = m_images[static_cast<std::size_t>(m_selIndex)];
    }
    rebuild();
    return true;
}

bool AlbumModel::earlier()
{
    const int i = m_selIndex;
    // earlier needs an image before the selection and later one after it, so each stops at its end
    // of the list; the selection follows the moved image.
    if (m_images.empty() || i < 1 || i >= imageCount())
        return false;
    std::swap(m_images[static_cast<std::size_t>(i - 1)], m_images[static_cast<std::size_t>(i)]);
    m_selIndex = i - 1;
    rebuild();
    return true;
}

bool AlbumModel::later()
{
    const int i = m_selIndex;
    if (m_images.empty() || i < 0 || i >= imageCount() - 1)
        return false;
    std::swap(m_images[static_cast<std::size_t>(i)], m_images[static_cast<std::size_t>(i + 1)]);
    m_selIndex = i + 1;
    rebuild();
    return true;
}

AlbumPathProblem albumPathProblem(const QString &path)
{
    if (path.contains(QLatin1Char(';')))
        return AlbumPathProblem::HasSeparator;
    // A line of the data file ends at a CR or an LF: in the image field it would cut the row in two.
    if (path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n')))
        return AlbumPathProblem::HasLineBreak;
    if (!cp932::canHold(path))
        return AlbumPathProblem::NotCp932;
    return AlbumPathProblem::None;
}

QString albumTitle(int nengetsu, int year, int month0, int day)
{
    QString t;
    // Formats 1 and 3 use the era: April 2019 (month0 3) is still Heisei 31, May is Reiwa 1.
    if (nengetsu == 1 || nengetsu == 3) {
        if (year < 2019 || (year == 2019 && month0 <= 3))
            t = QStringLiteral(u"平成%1年").arg(year - 1988);
        else
            t = QStringLiteral(u"令和%1年").arg(year - 2018);
    } else {
        t = QStringLiteral(u"%1年").arg(year);
    }
    t += QStringLiteral(u"%1月").arg(month0 + 1);
    t += day == 99 ? QStringLiteral(u"メモ") : QStringLiteral(u"%1日").arg(day);
    return t;
}

int chooseAlbumWindow(bool ownSlot1Empty, int otherOpen1, bool ownSlot2Empty, int otherOpen2)
{
    if (ownSlot1Empty && otherOpen1 == 0)
        return 1;
    if (ownSlot2Empty && otherOpen2 == 0)
        return 2;
    return 0;
}

int albumAlpha(int toumeidoPercent)
{
    const int pct = std::clamp(toumeidoPercent, 0, 100);
    // The scaled percentage is truncated: 50 percent scales to 127, leaving alpha 128, and 0
    // percent leaves 255.
    return (255 - static_cast<int>(pct * 2.55)) % 256;
}
