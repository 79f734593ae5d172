// Packed 32-bit vertex colours of the model data: red in the lowest byte, then
// green, blue and alpha in the highest.
#pragma once

#include <cstdint>

struct PackedColor
{
    uint8_t red, green, blue, alpha;
};

inline PackedColor UnpackColor(uint32_t packed)
{
    return {uint8_t(packed & 0xff), uint8_t((packed >> 8) & 0xff), uint8_t((packed >> 16) & 0xff),
            uint8_t(packed >> 24)};
}
