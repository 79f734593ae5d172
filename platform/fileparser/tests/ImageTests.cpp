// The image road: decoding files into texture data, expanding and swapping
// pixels, and saving B,G,R images so that a red texture stays red.
#include "TestSupport.h"

#include "../src/OsgImageConversion.h"

#include <fileparser/KxImageOperator.h>

#include <QBuffer>
#include <QImage>

#include <random>

#include <zlib.h>

namespace {

// Saves a PNG with Qt, reads it back as a texture, pushes the pixels through Decode, ImageSwapRB
// and SaveImageData for both PNG and JPEG, and reads each saved file with Qt, so a red and blue
// mix-up anywhere along the way shows as a failed colour check.
TEST(Images, RedStaysRedFromFileToTextureToFile)
{
    TempFolder temp;
    // An independent writer makes the source: red on the left, blue on the right.
    QImage source(4, 2, QImage::Format_RGB888);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            source.setPixelColor(x, y, x < 2 ? QColor(255, 0, 0) : QColor(0, 0, 255));
    const std::string sourcePath = temp.path + "/source.png";
    ASSERT_TRUE(source.save(QString::fromStdString(sourcePath)));

    KxTextureData data;
    ASSERT_TRUE(KxFileParseToolkit::GetTextureData(NerqUnicodeString().FromStd(sourcePath), data, false));
    EXPECT_EQ(data.m_enFormat, PF_RGB8);
    // Width 4 times height 2 times three bytes per pixel is 24, so GetTextureData must hand back
    // tightly packed rows with no padding.
    ASSERT_EQ(data.m_Pixels.size(), 4u * 2u * 3u);
    // Pixel (0, 0) lies in the red half, so its first three bytes must come out in R, G, B order
    // as 255, 0, 0.
    EXPECT_EQ(std::vector<unsigned char>(data.m_Pixels.begin(), data.m_Pixels.begin() + 3),
              (std::vector<unsigned char>{255, 0, 0}));

    // The export's road: expand to four bytes, swap red and blue, save.
    for (int type : {int(FT_PNG), int(FT_JPEG)}) {
        KxImageData image;
        image.nWidth = 4;
        image.nHeight = 2;
        // PNG keeps four bytes per pixel, including alpha, and JPEG keeps three, which is what the
        // hasAlphaChannel check on the saved file expects.
        const int bytes = type == FT_PNG ? 4 : 3;
        // The row stride is four pixels times the byte count: 16 for PNG and 12 for JPEG.
        image.nWidthBytes = 4 * bytes;
        image.nBitsPerPixel = 8 * bytes;
        std::vector<unsigned char> rgba;
        // Decode widens each 3-byte pixel to 4 bytes with alpha 255, so 8 pixels give 32 bytes.
        ASSERT_TRUE(KxImageOperator::Decode(3, 4, 2, rgba, data.m_Pixels.data(), data.GetSize()));
        // The first `bytes` bytes of each 4-byte pixel are copied, so for JPEG the alpha byte is
        // dropped and the image holds 24 bytes.
        for (size_t p = 0; p < 8; ++p)
            image.Pixels.insert(image.Pixels.end(), rgba.begin() + p * 4, rgba.begin() + p * 4 + bytes);
        // SaveImageData is handed B, G, R order, so red must be moved to the third byte here for
        // the saved left half to read back as red.
        KxImageOperator::ImageSwapRB(image);
        const std::string path = temp.path + (type == FT_PNG ? "/saved.png" : "/saved.jpg");
        std::unique_ptr<KxExportParams> params = KxExchangeParamsManager::MakeExportParams(type);
        params->SetFilePathName(NerqUnicodeString().FromStd(path));
        ASSERT_TRUE(KxFileParseToolkit::SaveImageData(*params, image, true, NerqRect2D()));
        // The same save with false as its third argument is expected to fail now that the file
        // exists.
        EXPECT_FALSE(KxFileParseToolkit::SaveImageData(*params, image, false, NerqRect2D())) << "kept";

        const QImage saved(QString::fromStdString(path));
        ASSERT_FALSE(saved.isNull());
        EXPECT_EQ(saved.hasAlphaChannel(), type == FT_PNG);
        // (0, 0) is in the red columns 0 to 1 and (3, 1) is in the blue columns 2 to 3.
        const QColor left = saved.pixelColor(0, 0), right = saved.pixelColor(3, 1);
        // The bounds are loose because JPEG is lossy and shifts channel values a little.
        EXPECT_GT(left.red(), 200) << type;
        EXPECT_LT(left.blue(), 60) << type;
        EXPECT_GT(right.blue(), 200) << type;
    }
}

// Checks that both encoders read the layout from m_enFormat: the same red pixel is given in three
// byte orders, and each must decode as red.
TEST(Images, EncodersKeepEachPixelFormatsColours)
{
    struct Case {
        KxPixelFormat format;
        std::vector<unsigned char> redPixel;
    };
    // For PF_BGR8, red is stored as 0, 0, 255, so an encoder that ignored the format would write a
    // blue pixel.
    const Case cases[] = {{PF_RGB8, {255, 0, 0}}, {PF_BGR8, {0, 0, 255}}, {PF_RGBA8, {255, 0, 0, 255}}};
    for (const Case& c : cases) {
        KxTextureData data;
        data.m_nWidth = data.m_nHeight = 1;
        data.m_enFormat = c.format;
        data.m_Pixels = c.redPixel;
        for (const auto& encoded : {KxImageOperator::EncodePng(data), KxImageOperator::EncodeJpeg(data)}) {
            QImage decoded;
            ASSERT_TRUE(decoded.loadFromData(encoded.data(), int(encoded.size()))) << c.format;
            // The tolerances leave room for JPEG's lossy rounding on a single pixel.
            EXPECT_GT(decoded.pixelColor(0, 0).red(), 240) << c.format;
            EXPECT_LT(decoded.pixelColor(0, 0).blue(), 15) << c.format;
        }
    }
}

// Every compression level keeps every pixel: noise, flat runs and an odd size,
// decoded by Qt's reader.
TEST(Images, PngKeepsEveryPixelAtEveryLevel)
{
    // The odd sizes keep rows off any alignment. An RGB row is 37 * 3 = 111 bytes, for example.
    const int width = 37, height = 23;
    // The fixed seed makes the noise the same on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const KxPixelFormat format : {PF_RGB8, PF_BGR8, PF_RGBA8}) {
        const unsigned bytes = KxTextureData::BytesPerPixel(format);
        KxTextureData data;
        data.m_nWidth = width;
        data.m_nHeight = height;
        data.m_enFormat = format;
        data.m_Pixels.resize(size_t(width) * height * bytes);
        for (size_t i = 0; i < data.m_Pixels.size(); ++i)
            data.m_Pixels[i] = i < data.m_Pixels.size() / 2 ? static_cast<unsigned char>(random()) : 200;
        // zlib levels run from 0, which stores without compressing, to 9.
        for (const int level : {0, KxImageOperator::kFastPngLevel, 3, 6, 9}) {
            const std::vector<unsigned char> encoded = KxImageOperator::EncodePng(data, level);
            QImage decoded;
            ASSERT_TRUE(decoded.loadFromData(encoded.data(), int(encoded.size()))) << format << " " << level;
            // Converting gives scanlines in R, G, B(, A) byte order, the same order the RGB8 and
            // RGBA8 inputs use.
            decoded = decoded.convertToFormat(bytes == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
            ASSERT_EQ(decoded.width(), width);
            ASSERT_EQ(decoded.height(), height);
            bool same = true;
            for (int y = 0; y < height; ++y) {
                // Rows are read one scanline at a time because Qt pads each row to four bytes, so
                // 111-byte rows sit at 112-byte steps.
                const unsigned char* row = decoded.constScanLine(y);
                for (int x = 0; x < width; ++x) {
                    const unsigned char* in = data.m_Pixels.data() + (size_t(y) * width + x) * bytes;
                    const unsigned char* out = row + size_t(x) * bytes;
                    // For BGR8 input the decoded red byte must equal the input's third byte, and
                    // blue must equal its first.
                    const bool swap = format == PF_BGR8;
                    // The flag gathers every pixel's result into one verdict, so a bad encoding
                    // gives one failure per format and level instead of hundreds.
                    same = same && out[0] == in[swap ? 2 : 0] && out[1] == in[1] && out[2] == in[swap ? 0 : 2] &&
                           (bytes == 3 || out[3] == in[3]);
                }
            }
            EXPECT_TRUE(same) << format << " " << level;
        }
    }
    KxTextureData short_;
    short_.m_nWidth = short_.m_nHeight = 2;
    short_.m_enFormat = PF_RGBA8;
    short_.m_Pixels.assign(4, 0);
    // A 2 x 2 RGBA image needs 16 bytes, but only 4 are given, so EncodePng must return nothing
    // rather than read past the buffer.
    EXPECT_TRUE(KxImageOperator::EncodePng(short_, KxImageOperator::kFastPngLevel).empty());
}

TEST(Images, DecodeAndSwapCheckTheirSizes)
{
    const unsigned char pixels[] = {1, 2, 3, 4, 5, 6};
    std::vector<unsigned char> out;
    // The arguments are source bytes per pixel, width, height, output, source and source size.
    // Here 2 x 1 pixels of 3 bytes need exactly the 6 given.
    EXPECT_TRUE(KxImageOperator::Decode(3, 2, 1, out, pixels, sizeof pixels));
    EXPECT_EQ(out, (std::vector<unsigned char>{1, 2, 3, 255, 4, 5, 6, 255}));
    // Three pixels need 9 bytes and only 6 are given, so Decode fails and leaves the output empty.
    EXPECT_FALSE(KxImageOperator::Decode(3, 3, 1, out, pixels, sizeof pixels));
    EXPECT_TRUE(out.empty());
    // The size is enough here, so the refusal comes from the 2-byte source pixel size.
    EXPECT_FALSE(KxImageOperator::Decode(2, 1, 1, out, pixels, sizeof pixels));
    // A negative width is refused rather than turned into a huge unsigned count.
    EXPECT_FALSE(KxImageOperator::Decode(4, -1, 1, out, pixels, sizeof pixels));

    KxImageData short_;
    short_.nWidth = 4;
    short_.nHeight = 4;
    // The header claims 4 rows of 12 bytes, which is 48 bytes, while the buffer holds only 12.
    short_.nWidthBytes = 12;
    short_.nBitsPerPixel = 24;
    short_.Pixels.assign(12, 9);  // one row of four
    KxImageOperator::ImageSwapRB(short_);  // must not run past the buffer
    std::unique_ptr<KxExportParams> params = KxExchangeParamsManager::MakeExportParams(FT_PNG);
    params->SetFilePathName("/nonexistent-folder/x.png");
    // Both the missing folder and the short buffer stand in the way, and the save is expected to
    // fail.
    EXPECT_FALSE(KxFileParseToolkit::SaveImageData(*params, short_));
    // Reading a file that does not exist fails, and the test passes a throwaway output.
    EXPECT_FALSE(KxFileParseToolkit::GetTextureData("/nonexistent-folder/x.png", *std::make_unique<KxTextureData>()));
}

// A small PNG whose header claims another size, its checksum made good again.
std::vector<unsigned char> PngClaiming(std::uint32_t width, std::uint32_t height)
{
    // A real 2 x 2 gray PNG is encoded first, so every other chunk stays valid and only the
    // announced size is forged.
    QImage image(2, 2, QImage::Format_RGB888);
    image.fill(Qt::gray);
    std::vector<unsigned char> bytes = ImageFileBytes(image, "PNG");
    // Writes big-endian as PNG requires: 100000 is 0x000186A0, stored as 00 01 86 A0.
    const auto put = [&](size_t at, std::uint32_t value) {
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = static_cast<unsigned char>(value >> (24 - 8 * k));
    };
    // After the 8-byte signature come the IHDR chunk's length and type at offset 8 and 12, so its
    // width begins at 16 and its height at 20.
    put(16, width);
    put(20, height);
    // The CRC covers the 4 type bytes and 13 data bytes, 17 in all from offset 12, and is stored
    // right after them at 29. Without it a reader would reject the chunk on its checksum and never
    // reach the size check.
    put(29, std::uint32_t(crc32(0, bytes.data() + 12, 17)));
    return bytes;
}

std::vector<unsigned char> JpegClaiming(unsigned width, unsigned height)
{
    QImage image(2, 2, QImage::Format_RGB888);
    image.fill(Qt::gray);
    std::vector<unsigned char> bytes = ImageFileBytes(image, "JPEG");
    // The bytes are returned even if ClaimJpegSize reports failure; the EXPECT only records it.
    EXPECT_TRUE(ClaimJpegSize(bytes, 0, width, height));
    return bytes;
}

// A few bytes of PNG or JPEG announce a size; one past the cap is refused
// before it is decoded, both as a file and as a texture that keeps its file
// (read from the header only, it would otherwise pass on to whoever draws it).
TEST(Images, ImagesPastTheSizeCapAreRefused)
{
    const int cap = KxImageOperator::kMaxImageSide;
    const auto png = [](int width, int height) {
        // A one-bit format keeps even a cap + 1 wide image small to build and encode.
        QImage image(width, height, QImage::Format_Mono);
        image.fill(0);
        return ImageFileBytes(image, "PNG");
    };
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        unsigned width, height;
        bool accepted;
    };
    // Real files sit at and one past the cap, and forged headers claim far more, so a reader that
    // decoded first and checked later would try to allocate the full forged size.
    const Case cases[] = {
        {"PNG one past the cap wide", png(cap + 1, 1), unsigned(cap + 1), 1, false},
        {"PNG one past the cap high", png(1, cap + 1), 1, unsigned(cap + 1), false},
        {"PNG at the cap", png(cap, 1), unsigned(cap), 1, true},
        {"PNG header claiming 100000 x 100000", PngClaiming(100000, 100000), 100000, 100000, false},
        {"JPEG header claiming 60000 x 60000", JpegClaiming(60000, 60000), 60000, 60000, false},
        {"JPEG header claiming one past the cap", JpegClaiming(cap + 1, 2), unsigned(cap + 1), 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KxTextureData decoded;
        // Each case checks that DecodeImageFile gives the expected accept or refuse result.
        EXPECT_EQ(KxImageOperator::DecodeImageFile(c.bytes.data(), c.bytes.size(), decoded), c.accepted);
        KxTextureData encoded, pixels;
        std::string refusal;
        EXPECT_EQ(KxImageOperator::MakeEncodedTexture(std::vector<unsigned char>(c.bytes), encoded, &refusal), c.accepted);
        // The refusal text must be empty exactly when the bytes are accepted.
        EXPECT_EQ(refusal.empty(), c.accepted) << refusal;
        EXPECT_EQ(encoded.IsEncoded(), c.accepted);
        if (!c.accepted) {
            // The message must name the announced size, for example "100000 x 100000".
            EXPECT_NE(refusal.find(std::to_string(c.width) + " x " + std::to_string(c.height)), std::string::npos)
                << refusal;
            continue;
        }
        // Only "PNG at the cap" gets here. Its mono source still decodes to three bytes per pixel,
        // cap * 1 * 3 bytes.
        EXPECT_TRUE(KxImageOperator::DecodeTexture(encoded, pixels));
        EXPECT_EQ(pixels.m_Pixels.size(), size_t(c.width) * c.height * 3);
    }
}

// Hand-made blocks with known texels for each DXT variant.
TEST(Images, DxtBlocksDecode)
{
    // Colours: c0 pure red (0xF800), c1 pure blue (0x001F). Rows of indices 0, 1, 2, 3.
    const unsigned char colour[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};
    // row2Red is the red byte of texel (0, 2), row3Alpha is the alpha of texel (0, 3), and alpha0
    // is the alpha of texel (0, 0).
    struct Case {
        const char* what;
        unsigned format;
        std::vector<unsigned char> block;
        unsigned char row2Red, row3Alpha, alpha0;
    };
    std::vector<unsigned char> dxt1(colour, colour + 8);
    // With c0 blue and c1 red in three-colour mode, index 2 is their average, giving red 127, and
    // index 3 is transparent with alpha 0.
    std::vector<unsigned char> dxt1Transparent = {0x1F, 0x00, 0x00, 0xF8, 0x00, 0x55, 0xAA, 0xFF};  // c0 < c1
    // DXT3 puts an explicit alpha half before the same colour half.
    std::vector<unsigned char> dxt3 = {0x0F, 0x00, 0, 0, 0, 0, 0, 0};
    dxt3.insert(dxt3.end(), colour, colour + 8);
    // DXT5: alpha 255 and 0 with eight steps; the first texel uses step 0 (255), the rest step 1 (0).
    std::vector<unsigned char> dxt5 = {255, 0, 0x48, 0x92, 0x24, 0x49, 0x92, 0x24};
    dxt5.insert(dxt5.end(), colour, colour + 8);
    const Case cases[] = {
        {"DXT1", GL_COMPRESSED_RGB_S3TC_DXT1_EXT, dxt1, 170, 255, 255},
        {"DXT1 with transparency", GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, dxt1Transparent, 127, 0, 255},
        {"DXT3", GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, dxt3, 170, 0, 255},
        {"DXT5", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, dxt5, 170, 0, 255},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> rgba;
        // The arguments are format, width, height, block bytes, their count and the RGBA output.
        ASSERT_TRUE(DecodeDxt(c.format, 4, 4, c.block.data(), c.block.size(), rgba)) << c.what;
        // One 4 x 4 block gives 16 texels of 4 bytes each, 64 bytes in all.
        ASSERT_EQ(rgba.size(), 64u);
        // In four-colour mode index 2 is (2 * 255 + 0) / 3 = 170.
        EXPECT_EQ(rgba[2 * 16], c.row2Red) << c.what;      // texel (0, 2): index 2, two thirds of c0
        EXPECT_EQ(rgba[3 * 16 + 3], c.row3Alpha) << c.what;  // texel (0, 3): index 3
        EXPECT_EQ(rgba[3], c.alpha0) << c.what;
        // A 4 x 8 image needs two blocks, and only one is given.
        EXPECT_FALSE(DecodeDxt(c.format, 4, 8, c.block.data(), c.block.size(), rgba)) << c.what << ": too short";
    }
    std::vector<unsigned char> rgba;
    // An uncompressed format is refused even when the block data would fit.
    EXPECT_FALSE(DecodeDxt(GL_RGBA, 4, 4, dxt1.data(), dxt1.size(), rgba));
}

} // namespace
