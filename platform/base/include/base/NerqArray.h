// NerqArray<T>: the growable array that carries values between the program's
// parts: a std::vector plus a grow size (0 unless set) that makes Add and
// SetSize enlarge the capacity in fixed steps instead of geometrically.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

namespace NERQ {

template <typename T>
class NerqArray {
public:
    NerqArray() = default;

    NerqArray(const NerqArray& other) : m_data(other.m_data), m_growSize(other.m_growSize) {}

    // The source keeps its grow size but is left without storage.
    NerqArray(NerqArray&& other) noexcept : m_data(std::move(other.m_data)), m_growSize(other.m_growSize)
    {
        std::vector<T>().swap(other.m_data);
    }

    ~NerqArray() = default;

    NerqArray& operator=(const NerqArray& other)
    {
        if (this != &other)
            m_data = other.m_data;
        m_growSize = other.m_growSize;
        return *this;
    }

    NerqArray& operator=(NerqArray&& other) noexcept
    {
        if (this != &other) {
            std::vector<T>().swap(m_data);
            m_data.swap(other.m_data);
        }
        m_growSize = other.m_growSize;
        return *this;
    }

    // Like copy assignment, except that copying an array into itself does nothing.
    void Copy(const NerqArray& other)
    {
        if (this != &other)
            *this = other;
    }

    std::uint64_t GetSize() const { return m_data.size(); }
    std::uint64_t GetCapacity() const { return m_data.capacity(); }

    // Null whenever the array is empty, even with storage reserved.
    T* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
    const T* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }

    std::uint64_t GetGrowSize() const { return m_growSize; }
    void SetGrowSize(std::uint64_t growSize) { m_growSize = growSize; }

    // Reallocates to exactly capacity elements when that is more than now; never shrinks.
    void SetCapacity(std::uint64_t capacity)
    {
        if (capacity > m_data.capacity())
            Reserve(capacity);
    }

    // With a grow size g, growing past the capacity c reserves
    // c + g * (size / g + 1) first; new elements are value-initialized.
    void SetSize(std::uint64_t size)
    {
        CheckLength(size);
        const std::uint64_t capacity = m_data.capacity();
        if (size > capacity && m_growSize != 0) {
            const std::uint64_t steps = size / m_growSize + 1;
            if (steps > (MaxSize() - capacity) / m_growSize)
                throw std::length_error(TooLong);
            Reserve(capacity + m_growSize * steps);
        }
        m_data.resize(size);
    }

    // Appends a copy of element and returns its index. A full array with a
    // grow size g is first enlarged by exactly g.
    std::uint64_t Add(const T& element)
    {
        const std::uint64_t size = m_data.size();
        if (size == MaxSize())
            throw std::length_error(TooLong);
        if (size == m_data.capacity() && m_growSize != 0) {
            if (m_growSize > MaxSize() - size)
                throw std::length_error(TooLong);
            // element may live in this array; copy it before the storage moves.
            T copy(element);
            m_data.reserve(size + m_growSize);
            m_data.push_back(std::move(copy));
        } else {
            m_data.push_back(element);
        }
        return size;
    }

    // Appends copies of other's elements; returns the index of the first one.
    std::uint64_t Append(const NerqArray& other)
    {
        const std::uint64_t size = m_data.size();
        if (other.m_data.size() > MaxSize() - size)
            throw std::length_error(TooLong);
        if (this == &other) {
            m_data.reserve(2 * size);
            std::copy_n(m_data.begin(), size, std::back_inserter(m_data));
        } else {
            m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end());
        }
        return size;
    }

    // Removes up to count elements from index on (fewer when the end comes
    // first) and returns how many went; the capacity never changes.
    std::uint64_t RemoveAt(std::uint64_t index, std::uint64_t count)
    {
        const std::uint64_t size = m_data.size();
        if (count == 0 || index >= size)
            return 0;
        const std::uint64_t stop = count > size - index ? size : index + count;
        if (index == 0 && stop == size)
            m_data.clear();
        else
            m_data.erase(m_data.begin() + index, m_data.begin() + stop);
        return stop - index;
    }

    // Destroys every element and releases the storage.
    void RemoveAll() { std::vector<T>().swap(m_data); }

    // Shrinks the storage to exactly the elements held (none when empty).
    void FreeExtra()
    {
        if (m_data.size() == m_data.capacity())
            return;
        std::vector<T> fresh;
        fresh.reserve(m_data.size());
        for (T& element : m_data)
            fresh.push_back(std::move_if_noexcept(element));
        fresh.swap(m_data);
    }

    T& operator[](std::uint64_t index)
    {
        CheckIndex(index);
        return m_data[index];
    }

    const T& operator[](std::uint64_t index) const
    {
        CheckIndex(index);
        return m_data[index];
    }

private:
    static constexpr const char* TooLong = "vector<T> too long";

    std::uint64_t MaxSize() const { return m_data.max_size(); }

    void CheckLength(std::uint64_t size) const
    {
        if (size > MaxSize())
            throw std::length_error(TooLong);
    }

    void CheckIndex(std::uint64_t index) const
    {
        if (index >= m_data.size())
            throw std::out_of_range("invalid vector<T> subscript");
    }

    void Reserve(std::uint64_t capacity)
    {
        CheckLength(capacity);
        m_data.reserve(capacity);
    }

    std::vector<T> m_data;
    std::uint64_t m_growSize = 0;
};

} // namespace NERQ

using NERQ::NerqArray;
