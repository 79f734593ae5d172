// A growable block of bytes, filled in order: the binary body of a tile
// before it is written out in one piece.
#pragma once

#include <stream/KxLittleEndian.h>

#include <cstdint>
#include <vector>

class KxByteArray {
public:
    KxByteArray() = default;

    std::uint64_t GetSize() const { return m_bytes.size(); }
    bool IsEmpty() const { return m_bytes.empty(); }
    // Null when the array is empty.
    const unsigned char* GetData() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    unsigned char* GetData() { return m_bytes.empty() ? nullptr : m_bytes.data(); }

    // New bytes are zero.
    void SetSize(std::uint64_t size) { m_bytes.resize(size); }
    void RemoveAll() { m_bytes.clear(); }

    // Appends size bytes from data.
    void Add(const void* data, std::uint64_t size);
    // Appends one number as its little-endian bytes.
    template <typename T, KxLittleEndian::IfNumber<T> = 0>
    void Add(T value)
    {
        unsigned char bytes[sizeof(T)];
        KxLittleEndian::Store(value, bytes);
        Add(bytes, sizeof(T));
    }

    unsigned char& operator[](std::uint64_t index) { return m_bytes.at(index); }
    unsigned char operator[](std::uint64_t index) const { return m_bytes.at(index); }

private:
    std::vector<unsigned char> m_bytes;
};
