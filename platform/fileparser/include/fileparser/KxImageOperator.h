// Pixel helpers of the image road: expanding stored texture pixels to four bytes
// per pixel, swapping red and blue, and encoding images in memory.
#pragma once

#include <model/KxTextureData.h>

#include <cstdint>
#include <string>
#include <vector>

// An image to be saved: width × height pixels of nBitsPerPixel / 8 bytes each
// (3 or 4), nWidthBytes per row, top row first, in B,G,R(,A) order as the
// maker's image blocks hold them. Texture data (R,G,B order) therefore passes
// KxImageOperator::ImageSwapRB on its way to SaveImageData.
struct KxImageData {
    int nWidth = 0;
    int nHeight = 0;
    int nWidthBytes = 0;
    int nBitsPerPixel = 0;
    std::vector<unsigned char> Pixels;
};

class KxImageOperator {
public:
    // Expands the stored pixels of a texture (nComponents bytes per pixel, 3 or
    // 4, in the texture's R,G,B(,A) order) to four bytes per pixel R,G,B,A in
    // output (alpha 255 for 3 components). False, with output empty, when the
    // input holds fewer than width × height pixels or the sizes are bad. The
    // two trailing arguments are kept for callers and ignored.
    static bool Decode(int nComponents, int nWidth, int nHeight, std::vector<unsigned char>& output,
                       const unsigned char* pInput, std::uint64_t nInputSize, int = 0, int = 0);

    // Swaps the first and third byte of every pixel of an image.
    static void ImageSwapRB(KxImageData& image);
    // The same on a bare pixel buffer of nBytesPerPixel (3 or 4) bytes per pixel.
    static void ImageSwapRB(unsigned char* pPixels, std::uint64_t nPixelCount, int nBytesPerPixel);

    // PNG or JPEG file bytes of texture data (rows top first, in the order its
    // pixel format says: R,G,B, R,G,B,A or B,G,R). Empty on failure.
    // compressionLevel is zlib's 0 (stored) to 9 (smallest). Levels 0 to 3
    // predict every row from the one above; higher ones let the encoder pick
    // a filter per row. kFastPngLevel is the speed-first choice.
    static constexpr int kFastPngLevel = 1;
    static std::vector<unsigned char> EncodePng(const KxTextureData& data, int compressionLevel = 6);
    static std::vector<unsigned char> EncodeJpeg(const KxTextureData& data, int quality = 90);
    // Decodes PNG, JPEG or any other image file bytes Qt reads into texture data.
    // The size is read from the file's header first: an image whose size is
    // unknown, or above kMaxImageSide a side or kMaxImagePixels in all, is
    // refused before anything is decoded (a few bytes of PNG can decode to
    // gigabytes).
    static constexpr int kMaxImageSide = 16384;
    static constexpr std::int64_t kMaxImagePixels = std::int64_t(256) << 20;
    // True when an image of that size is within both caps.
    static bool SizeWithinCap(std::int64_t width, std::int64_t height);
    static bool DecodeImageFile(const unsigned char* pBytes, std::uint64_t nSize, KxTextureData& data);

    // Texture data that keep a PNG or JPEG file as it is: width, height and
    // format are read from the file's header, nothing is decoded, and the bytes
    // are moved into the texture. False (data and bytes untouched) when the bytes are no such file, or one whose pixels would have
    // to change on the way to a glTF or container texture (CMYK or arithmetic-coded
    // JPEG). A file whose header gives a size past the caps of DecodeImageFile
    // is refused too, and the reason goes to refusal: whoever draws the texture
    // would have to decode it, and no decoder should be handed it.
    static bool MakeEncodedTexture(std::vector<unsigned char>&& bytes, KxTextureData& data,
                                   std::string* refusal = nullptr);
    // The pixels of a texture in its own format: an encoded texture is decoded
    // (and widened or narrowed to its recorded format), a decoded one copied.
    static bool DecodeTexture(const KxTextureData& texture, KxTextureData& pixels);
};
