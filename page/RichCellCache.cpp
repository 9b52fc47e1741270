/*
 * Keeps two byte-bounded maps keyed by strings built with appendPart: filled rich cells, which are
 * all dropped once the default QFont differs from the one in force at the first insert, and commit
 * forms, whose key is a filled key extended by the document font. Neither map evicts single
 * entries; over its bound it starts afresh. A 38-slot array remembers the key each cell was filled
 * with.
 */
#include "page/RichCellCache.h"

#include "page/MonthPage.h"

#include <cstdint>

const RichCellCache::Cell *RichCellCache::find(const std::string &key)
{
    if (m_cells.empty())
        return nullptr;
    // The font is captured only by an insert into an empty map, so a change of the default font
    // empties the whole map at the next lookup.
    if (!(QFont() == m_font)) {
        clear();
        return nullptr;
    }
    const auto it = m_cells.find(key);
    return it == m_cells.end() ? nullptr : &it->second;
}

void RichCellCache::insert(std::string key, Cell cell)
{
    if (m_cells.empty())
        m_font = QFont();
    const std::size_t bytes = key.size() + cell.rtf.size() + cell.prefixPlain.size();
    // Over the bound the whole map is dropped, and the new entry is counted from zero.
    if (m_bytes + bytes > kMaxBytes)
        clear();
    m_bytes += bytes;
    m_cells.insert_or_assign(std::move(key), std::move(cell));
}

void RichCellCache::clear()
{
    m_cells.clear();
    m_bytes = 0;
}

void RichCellCache::appendPart(std::string &key, const std::string &part)
{
    const auto n = static_cast<std::uint32_t>(part.size());
    // Four bytes of length, in host order, precede each part, so "ab","c" and "a","bc" give
    // different keys.
    key.append(reinterpret_cast<const char *>(&n), sizeof n);
    key.append(part);
}

std::string RichCellCache::commitFormKey(const std::string &filledRtf, const PageCell &cell, bool daySlot)
{
    std::string key;
    key.reserve(filledRtf.size() + cell.m_richPrefixPlain.size() + cell.m_plainPrefix.size() + 32);
    appendPart(key, filledRtf);
    appendPart(key, cell.m_richPrefixPlain);
    appendPart(key, cell.m_plainPrefix);
    // The prefix length and the kind of slot form one last part, e.g. "3d" for a day slot.
    appendPart(key, std::to_string(cell.m_richPrefixLen) + (daySlot ? "d" : "m"));
    return key;
}

std::string RichCellCache::commitFormKey(const std::string &filledKey, const QFont &documentFont)
{
    std::string key = filledKey;
    appendPart(key, documentFont.toString().toStdString());
    return key;
}

const RichCellCache::CommitForm *RichCellCache::findCommitForm(const std::string &key) const
{
    const auto it = m_commitForms.find(key);
    return it == m_commitForms.end() ? nullptr : &it->second;
}

void RichCellCache::keepCommitForm(std::string key, CommitForm form)
{
    const std::size_t bytes = key.size() + form.plain.size() + form.rich.size() + form.plainStripped.size()
        + form.richStripped.size();
    if (m_commitBytes + bytes > kMaxBytes) {
        m_commitForms.clear();
        m_commitBytes = 0;
    }
    m_commitBytes += bytes;
    m_commitForms.insert_or_assign(std::move(key), std::move(form));
}

void RichCellCache::noteFilled(int slot, std::string key)
{
    if (slot >= 0 && slot < kSlots)
        m_filled[static_cast<std::size_t>(slot)] = std::move(key);
}

void RichCellCache::forgetFilled(int slot)
{
    if (slot >= 0 && slot < kSlots)
        m_filled[static_cast<std::size_t>(slot)].clear();
}

const std::string &RichCellCache::filledKey(int slot) const
{
    // An out-of-range slot reads as an empty key, like a forgotten one.
    static const std::string kNone;
    return slot >= 0 && slot < kSlots ? m_filled[static_cast<std::size_t>(slot)] : kNone;
}
