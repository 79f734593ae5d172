// Byte order of the binary formats the program reads and writes: every
// number is stored little-endian, whatever the machine's own order.
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

namespace KxLittleEndian {

template <typename T>
using IfNumber = std::enable_if_t<std::is_arithmetic_v<T>, int>;

// Stores value at out as sizeof(T) little-endian bytes.
template <typename T, IfNumber<T> = 0>
void Store(T value, unsigned char* out)
{
    std::memcpy(out, &value, sizeof(T));
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) {
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i)
            std::swap(out[i], out[sizeof(T) - 1 - i]);
    }
}

// Reads sizeof(T) little-endian bytes at in.
template <typename T, IfNumber<T> = 0>
T Read(const unsigned char* in)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, in, sizeof(T));
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) {
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i)
            std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    }
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

} // namespace KxLittleEndian
