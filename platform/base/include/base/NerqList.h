// NerqList<T>: the doubly linked list of the maker's base library.
#pragma once

#include <cstdint>
#include <list>

namespace NERQ {

// Elements are copied in at either end; iteration is read-only, and there is no way to remove one
// element.
template <typename T>
class NerqList {
public:
    NerqList() = default;

    void AddTail(const T& element) { m_list.push_back(element); }
    void AddHead(const T& element) { m_list.push_front(element); }
    void RemoveAll() { m_list.clear(); }
    std::uint64_t GetCount() const { return m_list.size(); }

    typename std::list<T>::const_iterator begin() const { return m_list.begin(); }
    typename std::list<T>::const_iterator end() const { return m_list.end(); }

private:
    // Per-element nodes, so existing elements never move when others are added.
    std::list<T> m_list;
};

} // namespace NERQ

using NERQ::NerqList;
