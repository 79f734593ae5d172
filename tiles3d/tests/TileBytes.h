// Test helper: reads the little-endian header fields of b3dm, pnts and glb bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

inline uint32_t U32At(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
    return value;
}
