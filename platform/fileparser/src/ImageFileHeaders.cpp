/*
 * Reads the width and height of PNG, JPEG, BMP, TGA, DDS and TIFF files from their headers.
 * KxReadImageFileHeader resets the header and dispatches on a kind found by extension or by
 * signature. Each reader checks its own minimum length before it touches the bytes, and fills
 * leastFileBytes and decodedBytesPerPixel only where its kind gives them. KxImageFileHeaderRefusal
 * then weighs a header against the file's real size, checking the side and pixel caps first and
 * the least file size second.
 */
#include "ImageFileHeaders.h"

#include <fileparser/KxImageOperator.h>

#include <osgDB/FileNameUtils>

#include <cstring>

namespace {

// Fields are built byte by byte, so the result depends neither on the host's byte order nor on the
// pointer's alignment.
std::uint32_t BigEndian32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

unsigned BigEndian16(const unsigned char* p)
{
    return unsigned(p[0]) << 8 | p[1];
}

std::uint32_t LittleEndian32(const unsigned char* p)
{
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

unsigned LittleEndian16(const unsigned char* p)
{
    return unsigned(p[1]) << 8 | p[0];
}

// Deflate codes at best 258 bytes in two bits.
constexpr std::uint64_t kBestDeflateRatio = 1032;

bool ReadPng(const unsigned char* b, std::size_t size, KxImageFileHeader& header)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 29 bytes are the 8-byte signature, the 4-byte length, the 4-byte type and the 13-byte IHDR
    // body; IHDR must be the first chunk, with its type at offset 12.
    if (size < 29 || std::memcmp(b, kSignature, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0)
        return false;
    header.width = BigEndian32(b + 16);
    header.height = BigEndian32(b + 20);
    const unsigned depth = b[24], colourType = b[25];
    // Colour type 2 is RGB, 4 is grey with alpha and 6 is RGBA; grey (0) and palette (3) count as
    // one channel.
    const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    header.alpha = colourType == 4 || colourType == 6;
    // A transparency chunk before the first pixels gives the pixels alpha too.
    for (std::size_t at = 8; at + 8 <= size;) {
        const unsigned char* type = b + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0)
            break;
        if (std::memcmp(type, "tRNS", 4) == 0)
            header.alpha = true;
        at += 12 + std::uint64_t(BigEndian32(b + at));
    }
    // PNG limits each side to 2^31 - 1, so larger values mark a corrupt header.
    if (header.width == 0 || header.height == 0 || header.width > 0x7FFFFFFF || header.height > 0x7FFFFFFF)
        return false;
    // For example, 1000 x 1000 RGBA at depth 8 has 4000-byte rows. 4,000,000 / 1032 gives at least
    // 3875 bytes of file; the filter bytes are not counted.
    const std::uint64_t rowBytes = (std::uint64_t(header.width) * depth * channels + 7) / 8;
    header.leastFileBytes = rowBytes * header.height / kBestDeflateRatio;
    // Samples of 16 bits decode to twice the bytes, so eight per pixel.
    header.decodedBytesPerPixel = depth > 8 ? 8 : 4;
    header.passesUnchanged = true;
    return true;
}

// The frame header, found by walking the markers before it: each segment's
// length is read and stepped over, never its contents.
bool ReadJpeg(const unsigned char* b, std::size_t size, KxImageFileHeader& header)
{
    // The file must begin with the start-of-image marker FF D8.
    if (size < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return false;
    for (std::size_t at = 2; at + 4 <= size;) {
        // Every segment begins with FF, so any other byte means the walk has lost its place in the
        // file.
        if (b[at] != 0xFF)
            return false;
        const unsigned marker = b[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        // TEM and the restart markers RST0 to RST7 carry no length field.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const unsigned length = BigEndian16(b + at + 2);
        // The end of the image or the start of a scan before any frame header leaves no size to
        // read. A length under 2 cannot even cover its own field.
        if (length < 2 || marker == 0xD9 || marker == 0xDA)
            return false;
        // Start-of-frame markers are C0 to CF, except C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic conditioning).
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (!frame) {
            at += 2 + length;
            continue;
        }
        // After the marker come the length (2 bytes), precision (1), height (2), width (2) and
        // component count (1), so the count lies at at + 9 and needs at + 10 bytes.
        if (length < 8 || at + 10 > size)
            return false;
        header.height = BigEndian16(b + at + 5);
        header.width = BigEndian16(b + at + 7);
        const unsigned components = b[at + 9];
        // A height of 0 is given after the first scan: no size before decoding.
        if (header.width == 0 || header.height == 0 || components == 0)
            return false;
        // With C8 and CC excluded above, C9 and above are the arithmetic-coded frames.
        const bool arithmetic = marker >= 0xC9;
        // Huffman codes take a bit at least for each block of 8 x 8 of the
        // fullest component; arithmetic coding has no such floor.
        if (!arithmetic)
            header.leastFileBytes =
                (std::uint64_t(header.width) + 7) / 8 * ((std::uint64_t(header.height) + 7) / 8) / 8;
        // C0, C1 and C2 are the baseline, extended and progressive Huffman frames.
        header.passesUnchanged = marker <= 0xC2 && (components == 1 || components == 3);
        return true;
    }
    return false;
}

bool ReadBmp(const unsigned char* b, std::size_t size, KxImageFileHeader& header)
{
    // 26 bytes cover the 14-byte file header plus the start of the information header, through the
    // core header's fields.
    if (size < 26 || b[0] != 'B' || b[1] != 'M')
        return false;
    const std::uint32_t infoSize = LittleEndian32(b + 14);
    unsigned bits = 0;
    // A 12-byte core header has 16-bit sides, with the bit count at offset 24 after the planes
    // field.
    if (infoSize == 12) {
        header.width = LittleEndian16(b + 18);
        header.height = LittleEndian16(b + 20);
        bits = LittleEndian16(b + 24);
    } else {
        if (infoSize < 40)
            return false;
        // A negative height stores the rows top first.
        const std::int32_t width = std::int32_t(LittleEndian32(b + 18)), height = std::int32_t(LittleEndian32(b + 22));
        // INT32_MIN cannot be negated in 32 bits, so it is refused instead of being flipped.
        if (width <= 0 || height == 0 || height == INT32_MIN)
            return false;
        header.width = std::uint32_t(width);
        header.height = std::uint32_t(height < 0 ? -height : height);
        // The bit count sits at offset 28 and is read only when those bytes are present; otherwise
        // it counts as 0 and the pixel takes four bytes.
        bits = size >= 30 ? LittleEndian16(b + 28) : 0;
    }
    // Pixels of a palette or of 16 bits come out as four bytes.
    header.decodedBytesPerPixel = bits == 24 ? 3 : 4;
    return header.width > 0 && header.height > 0;
}

bool ReadTga(const unsigned char* b, std::size_t size, KxImageFileHeader& header)
{
    constexpr std::size_t kHeaderBytes = 18;
    if (size < kHeaderBytes)
        return false;
    // The colour map type is at byte 1, the image type at byte 2 and the pixel depth at byte 16.
    const unsigned colourMap = b[1], type = b[2], bits = b[16];
    // Types 1, 2 and 3 are uncompressed colour-mapped, true-colour and grey images; 9, 10 and 11
    // are their run-length forms.
    const bool known = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    if (colourMap > 1 || !known || bits == 0 || bits > 32)
        return false;
    header.width = LittleEndian16(b + 12);
    header.height = LittleEndian16(b + 14);
    header.decodedBytesPerPixel = bits == 24 ? 3 : 4;
    const std::uint64_t pixels = std::uint64_t(header.width) * header.height;
    const std::uint64_t pixelBytes = (bits + 7) / 8;
    // Run-length packets hold at most 128 pixels, each a count and a pixel.
    header.leastFileBytes = kHeaderBytes + (type >= 9 ? pixels / 128 * (1 + pixelBytes) : pixels * pixelBytes);
    return header.width > 0 && header.height > 0;
}

bool ReadDds(const unsigned char* b, std::size_t size, KxImageFileHeader& header)
{
    constexpr std::size_t kHeaderBytes = 128;
    // Past the 4-byte magic, the header must declare itself 124 bytes long.
    if (size < kHeaderBytes || std::memcmp(b, "DDS ", 4) != 0 || LittleEndian32(b + 4) != 124)
        return false;
    constexpr std::uint32_t kHasDepth = 0x800000, kCube = 0x200, kVolume = 0x200000;
    // The flags lie at offset 8, the depth at 24 and caps2 at 112, each counted from the start of
    // the file.
    const std::uint32_t flags = LittleEndian32(b + 8), caps2 = LittleEndian32(b + 112);
    // The reader allocates every layer and face; a tile's texture has one.
    if (((flags & kHasDepth) && LittleEndian32(b + 24) > 1) || (caps2 & (kCube | kVolume)))
        return false;
    // DDS stores the height before the width.
    header.height = LittleEndian32(b + 12);
    header.width = LittleEndian32(b + 16);
    // Channels of up to 32 bits, and the smaller levels read with the image.
    header.decodedBytesPerPixel = 22;
    return header.width > 0 && header.height > 0;
}

// The size of the first image of the file: its directory's width and length.
bool ReadTiff(const unsigned char* b, std::size_t size, KxImageFileHeader& header)
{
    if (size < 8)
        return false;
    // II marks a little-endian file and MM a big-endian one; both are followed by the number 42 in
    // that order.
    const bool little = b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0;
    const bool big = b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42;
    if (!little && !big)
        return false;
    const auto u16 = [&](std::size_t at) { return little ? LittleEndian16(b + at) : BigEndian16(b + at); };
    const auto u32 = [&](std::size_t at) { return little ? LittleEndian32(b + at) : BigEndian32(b + at); };
    // Offset 4 holds the offset of the first image directory.
    const std::uint64_t directory = u32(4);
    // The directory must leave room at least for its 2-byte entry count.
    if (directory + 2 > size)
        return false;
    constexpr unsigned kWidthTag = 256, kLengthTag = 257, kShort = 3, kLong = 4;
    const std::uint64_t entries = u16(std::size_t(directory));
    // Entries are 12 bytes each. The loop stops at the first entry that would run past the bytes
    // given, whatever count the file claims.
    for (std::uint64_t i = 0; i < entries && directory + 2 + (i + 1) * 12 <= size; ++i) {
        const std::size_t at = std::size_t(directory + 2 + i * 12);
        const unsigned tag = u16(at), type = u16(at + 2);
        if ((tag != kWidthTag && tag != kLengthTag) || (type != kShort && type != kLong))
            continue;
        // A SHORT value lies in the first two bytes of the 4-byte value field; a LONG fills the
        // whole field.
        const std::uint32_t value = type == kShort ? u16(at + 8) : u32(at + 8);
        (tag == kWidthTag ? header.width : header.height) = value;
    }
    header.decodedBytesPerPixel = 16;
    return header.width > 0 && header.height > 0;
}

} // namespace

KxImageFileKind KxImageFileKindOfExtension(const std::string& extension)
{
    // Comparing the lower-cased extension makes the match ignore case, so JPG and Jpeg both map to
    // Jpeg.
    const std::string lower = osgDB::convertToLowerCase(extension);
    if (lower == "png")
        return KxImageFileKind::Png;
    if (lower == "jpg" || lower == "jpeg")
        return KxImageFileKind::Jpeg;
    if (lower == "bmp")
        return KxImageFileKind::Bmp;
    if (lower == "tga")
        return KxImageFileKind::Tga;
    if (lower == "dds")
        return KxImageFileKind::Dds;
    if (lower == "tif" || lower == "tiff")
        return KxImageFileKind::Tiff;
    return KxImageFileKind::Unknown;
}

KxImageFileKind KxImageFileKindOfSignature(const unsigned char* bytes, std::size_t size)
{
    static const unsigned char kPng[4] = {0x89, 'P', 'N', 'G'};
    if (size >= 4 && std::memcmp(bytes, kPng, 4) == 0)
        return KxImageFileKind::Png;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return KxImageFileKind::Jpeg;
    return KxImageFileKind::Unknown;
}

bool KxReadImageFileHeader(KxImageFileKind kind, const unsigned char* bytes, std::size_t size,
                           KxImageFileHeader& header)
{
    // The header is reset first, so a failed read leaves only its defaults behind.
    header = KxImageFileHeader();
    if (!bytes)
        return false;
    switch (kind) {
    case KxImageFileKind::Png: return ReadPng(bytes, size, header);
    case KxImageFileKind::Jpeg: return ReadJpeg(bytes, size, header);
    case KxImageFileKind::Bmp: return ReadBmp(bytes, size, header);
    case KxImageFileKind::Tga: return ReadTga(bytes, size, header);
    case KxImageFileKind::Dds: return ReadDds(bytes, size, header);
    case KxImageFileKind::Tiff: return ReadTiff(bytes, size, header);
    case KxImageFileKind::Unknown: break;
    }
    return false;
}

std::string KxImageFileHeaderRefusal(const KxImageFileHeader& header, std::uint64_t fileBytes)
{
    const std::string size = std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels";
    // The cap is checked before truncation, so an oversized image is refused for its size even
    // when its file is also short.
    if (!KxImageOperator::SizeWithinCap(header.width, header.height))
        return "an image of " + size + " is past the cap of " + std::to_string(KxImageOperator::kMaxImageSide) +
               " a side";
    if (fileBytes < header.leastFileBytes)
        return "it is cut short: " + std::to_string(fileBytes) + " bytes cannot hold " + size;
    return std::string();
}
