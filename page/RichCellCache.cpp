#include "page/RichCellCache.h"

#include <cstdint>

const RichCellCache::Cell *RichCellCache::find(const std::string &key)
{
    if (m_cells.empty())
        return nullptr;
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
    key.append(reinterpret_cast<const char *>(&n), sizeof n);
    key.append(part);
}
