#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

// A map for tables that are tiny in every real document (an article's fonts, colours and formats) but that
// hostile input can make huge: a plain scan of a vector while it is small, a hash table once it is not, so
// neither case pays for the other. A reference it returns lasts until the next insertion.
template<typename Key, typename Value, typename Hash = std::hash<Key>>
class SmallMap
{
public:
    Value *find(const Key &key)
    {
        if (!m_large.empty()) {
            const auto it = m_large.find(key);
            return it == m_large.end() ? nullptr : &it->second;
        }
        for (auto &[k, v] : m_small)
            if (k == key)
                return &v;
        return nullptr;
    }

    const Value *find(const Key &key) const { return const_cast<SmallMap *>(this)->find(key); }

    // Adds the value under a key not yet present.
    Value &insert(const Key &key, Value value)
    {
        if (m_large.empty() && m_small.size() < kScanLimit) {
            m_small.emplace_back(key, std::move(value));
            return m_small.back().second;
        }
        if (m_large.empty()) {
            m_large.reserve(kScanLimit * 4);
            for (auto &[k, v] : m_small)
                m_large.emplace(std::move(k), std::move(v));
            m_small.clear();
        }
        return m_large.emplace(key, std::move(value)).first->second;
    }

    bool empty() const { return m_small.empty() && m_large.empty(); }

    void clear()
    {
        m_small.clear();
        m_large.clear();
    }

private:
    static constexpr std::size_t kScanLimit = 16;
    std::vector<std::pair<Key, Value>> m_small;
    std::unordered_map<Key, Value, Hash> m_large;
};
