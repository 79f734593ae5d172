// One texture: decoded pixels, or the PNG or JPEG file it arrived as. The
// channel order is fixed once for the whole program: a pixel is R,G,B
// (PF_RGB8) or R,G,B,A (PF_RGBA8) in memory order, one byte each, rows from the
// top of the image down, no row padding.
#pragma once

#include <cstdint>
#include <vector>

// The maker's numbering: formats 12 to 21 and 25 to 28 carry alpha.
enum KxPixelFormat {
    PF_UNKNOWN = 0,
    PF_RGB8 = 3,
    // Blue first (B,G,R). Readers swap such data to PF_RGB8; nothing in this
    // program stores it.
    PF_BGR8 = 11,
    PF_RGBA8 = 14,
};

// How the image file a texture keeps is encoded (the container's numbering).
enum KxImageEncoding {
    IE_NONE = 0,
    IE_PNG = 1,
    IE_JPEG = 2,
};

struct KxTextureData {
    std::vector<unsigned char> m_Pixels;
    // The image file the texture arrived as, kept byte for byte while its pixels
    // need no change, so that it leaves a converter as it came (no second JPEG
    // generation, no decode). m_Pixels is then empty; width, height and format
    // are those of the file's header (the pixels it decodes to, top row first).
    std::vector<unsigned char> m_Encoded;
    KxImageEncoding m_enEncoding = IE_NONE;
    unsigned int m_nWidth = 0;
    unsigned int m_nHeight = 0;
    KxPixelFormat m_enFormat = PF_UNKNOWN;

    // 3 or 4 for the stored formats, 0 for an unknown one.
    static unsigned int BytesPerPixel(KxPixelFormat format);
    static bool HasAlpha(KxPixelFormat format);

    // Size of the pixel data in bytes.
    std::uint64_t GetSize() const { return m_Pixels.size(); }
    // True when the pixels fill exactly width × height of the format.
    bool IsValid() const;
    // True when the texture holds an image file instead of pixels.
    bool IsEncoded() const { return m_enEncoding != IE_NONE && !m_Encoded.empty(); }
};
