/*
 * Decodes S3TC images in the DXT1, DXT3 and DXT5 formats into packed RGBA8 pixels. DecodeDxt walks
 * the 4x4 blocks row by row and first decodes each block's colour half. For DXT3 and DXT5 it then
 * overwrites the alpha of the sixteen texels from the block's leading 8-byte alpha half. Texels
 * that fall past the right or bottom edge are dropped.
 */
#include "OsgImageConversion.h"

#include <osg/Texture>

#include <array>
#include <cstring>

namespace {

using Colour = std::array<unsigned char, 4>;

Colour Expand565(unsigned v)
{
    // Each channel's top bits are copied into its low bits, so the full range maps onto 0..255.
    // For example, red 31 becomes 248 | 7 = 255, and red 0 stays 0.
    const unsigned r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    return {static_cast<unsigned char>((r << 3) | (r >> 2)), static_cast<unsigned char>((g << 2) | (g >> 4)),
            static_cast<unsigned char>((b << 3) | (b >> 2)), 255};
}

unsigned char Mix(unsigned a, unsigned b, unsigned wa, unsigned wb)
{
    // A weighted mean that truncates. For example, a = 255 and b = 0 with weights 2 and 1 give 510
    // / 3 = 170.
    return static_cast<unsigned char>((a * wa + b * wb) / (wa + wb));
}

// The sixteen colours of an 8-byte colour block; fourColours forces the opaque
// four-colour mode of DXT3 and DXT5 blocks.
void DecodeColourBlock(const unsigned char* block, bool fourColours, Colour out[16])
{
    const unsigned c0 = block[0] | (block[1] << 8), c1 = block[2] | (block[3] << 8);
    Colour palette[4] = {Expand565(c0), Expand565(c1), {}, {}};
    for (int k = 0; k < 3; ++k) {
        // When c0 > c1, or the block is DXT3 or DXT5, index 2 is two thirds c0 and index 3 is one
        // third c0. Otherwise index 2 is the midpoint and index 3 is black.
        if (fourColours || c0 > c1) {
            palette[2][k] = Mix(palette[0][k], palette[1][k], 2, 1);
            palette[3][k] = Mix(palette[0][k], palette[1][k], 1, 2);
        } else {
            palette[2][k] = Mix(palette[0][k], palette[1][k], 1, 1);
            palette[3][k] = 0;
        }
    }
    palette[2][3] = 255;
    // In DXT1's three-colour mode, index 3 is also fully transparent.
    palette[3][3] = fourColours || c0 > c1 ? 255 : 0;
    std::uint32_t bits;
    // Thirty-two index bits follow the two colours, two bits per texel, with texel 0 in the lowest
    // pair.
    std::memcpy(&bits, block + 4, 4);
    for (int p = 0; p < 16; ++p)
        out[p] = palette[(bits >> (2 * p)) & 3];
}

void DecodeExplicitAlpha(const unsigned char* block, Colour out[16])
{
    for (int p = 0; p < 16; ++p) {
        // Each byte holds two texels, the even texel in the low nibble. Multiplying by 17 spreads
        // 0..15 over 0..255 exactly, since 15 * 17 = 255.
        const unsigned nibble = (block[p / 2] >> (4 * (p % 2))) & 15;
        out[p][3] = static_cast<unsigned char>(nibble * 17);
    }
}

void DecodeInterpolatedAlpha(const unsigned char* block, Colour out[16])
{
    const unsigned a0 = block[0], a1 = block[1];
    unsigned char palette[8] = {static_cast<unsigned char>(a0), static_cast<unsigned char>(a1)};
    // If a0 > a1, six interpolated steps give eight distinct alphas. Otherwise four steps give six
    // alphas, and 0 and 255 fill the last two slots.
    if (a0 > a1) {
        for (unsigned k = 1; k < 7; ++k)
            palette[k + 1] = Mix(a0, a1, 7 - k, k);
    } else {
        for (unsigned k = 1; k < 5; ++k)
            palette[k + 1] = Mix(a0, a1, 5 - k, k);
        palette[6] = 0;
        palette[7] = 255;
    }
    std::uint64_t bits = 0;
    // The 48 index bits are assembled least significant byte first, three bits per texel.
    for (int k = 0; k < 6; ++k)
        bits |= std::uint64_t(block[2 + k]) << (8 * k);
    for (int p = 0; p < 16; ++p)
        out[p][3] = palette[(bits >> (3 * p)) & 7];
}

} // namespace

bool DecodeDxt(unsigned int format, int width, int height, const unsigned char* blocks, size_t size,
               std::vector<unsigned char>& rgba)
{
    const bool dxt1 = format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    const bool dxt3 = format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    const bool dxt5 = format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    if ((!dxt1 && !dxt3 && !dxt5) || width <= 0 || height <= 0 || !blocks)
        return false;
    // DXT3 and DXT5 blocks are 16 bytes with the alpha half first, which is why the colour half is
    // read at block + 8.
    const size_t blockBytes = dxt1 ? 8 : 16;
    // The block counts round up, so a width of 5 needs 2 blocks across.
    const size_t across = (size_t(width) + 3) / 4, down = (size_t(height) + 3) / 4;
    // Dividing instead of multiplying avoids overflow. The buffer must hold every block before any
    // of them is read.
    if (size / blockBytes < across * down)
        return false;
    // The output is zero-filled width * height * 4 bytes; every pixel inside the image is then
    // overwritten by its block.
    rgba.assign(size_t(width) * height * 4, 0);
    Colour texels[16];
    for (size_t by = 0; by < down; ++by) {
        for (size_t bx = 0; bx < across; ++bx) {
            const unsigned char* block = blocks + (by * across + bx) * blockBytes;
            DecodeColourBlock(dxt1 ? block : block + 8, !dxt1, texels);
            if (dxt3)
                DecodeExplicitAlpha(block, texels);
            else if (dxt5)
                DecodeInterpolatedAlpha(block, texels);
            for (size_t p = 0; p < 16; ++p) {
                const size_t x = bx * 4 + p % 4, y = by * 4 + p / 4;
                // Blocks on the right and bottom edges may be partial, so their texels outside the
                // image are skipped.
                if (x < size_t(width) && y < size_t(height))
                    std::memcpy(rgba.data() + (y * width + x) * 4, texels[p].data(), 4);
            }
        }
    }
    return true;
}
