// The size of an image file read from its header alone, before any pixel is
// decoded: a few hundred bytes of a file can claim gigabytes of pixels, which
// every decoder allocates before it finds the file cut short. Each kind is
// read from the few bytes its header takes, and never past the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The kinds of image file a tile may hold or name; each but PNG and JPEG is
// decoded by the scene-graph library's plugin for it.
enum class KxImageFileKind { Unknown, Png, Jpeg, Bmp, Tga, Dds, Tiff };

// The kind an extension (any case, without the dot) names.
KxImageFileKind KxImageFileKindOfExtension(const std::string& extension);
// PNG or JPEG by the file's signature; Unknown for any other bytes.
KxImageFileKind KxImageFileKindOfSignature(const unsigned char* bytes, std::size_t size);

struct KxImageFileHeader
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The most bytes a pixel takes once decoded by the kind's reader: three
    // for BMP and TGA files of 24 bits, sixteen for TIFF files, whose channels
    // may be of 16 or 32 bits, a third more for DDS files, whose smaller
    // levels come with them, four for others.
    unsigned decodedBytesPerPixel = 4;
    // The fewest bytes any file of this kind and size holds (its pixels at the
    // best ratio the kind's coding reaches); 0 where the coding gives no bound.
    std::uint64_t leastFileBytes = 0;
    // PNG: an alpha channel or a transparency chunk before the pixels.
    bool alpha = false;
    // A PNG, or a Huffman-coded baseline, extended or progressive JPEG of one
    // or three components: a glTF or container texture can keep the file as it is.
    bool passesUnchanged = false;
};

// The header of a file of `kind` among the first `size` bytes; false when the
// bytes hold no such header, or one whose size a reader cannot take at its
// word (a DDS of a volume or a cube, a JPEG that gives its height later).
bool KxReadImageFileHeader(KxImageFileKind kind, const unsigned char* bytes, std::size_t size,
                           KxImageFileHeader& header);

// Why a file of `fileBytes` bytes with that header is no texture: past the
// side or pixel caps of KxImageOperator, or too short for the pixels it
// claims; empty when it may be one.
std::string KxImageFileHeaderRefusal(const KxImageFileHeader& header, std::uint64_t fileBytes);
