// NerqDict<K, V, Compare>: the ordered dictionary of the maker's base library,
// a std::map with unique keys iterated in key order.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace NERQ {

template <typename K, typename V, typename Compare = std::less<K>>
class NerqDict {
public:
    using Map = std::map<K, V, Compare>;

    NerqDict() = default;

    void SetAt(const K& key, const V& value) { m_map[key] = value; }

    // Copies the value of key into value; false when the key is absent.
    bool Lookup(const K& key, V& value) const
    {
        auto found = m_map.find(key);
        if (found == m_map.end())
            return false;
        value = found->second;
        return true;
    }

    bool RemoveKey(const K& key) { return m_map.erase(key) != 0; }
    void RemoveAll() { m_map.clear(); }
    std::uint64_t GetCount() const { return m_map.size(); }

    typename Map::const_iterator begin() const { return m_map.begin(); }
    typename Map::const_iterator end() const { return m_map.end(); }

private:
    Map m_map;
};

} // namespace NERQ

using NERQ::NerqDict;
