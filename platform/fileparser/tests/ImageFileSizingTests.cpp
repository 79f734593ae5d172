// Image files a tile holds or names are sized from their headers before a
// pixel is decoded, and decoded pixels share one budget: a file whose header
// claims more than any texture, or more pixels than its bytes can hold, is
// left out undecoded; one whose decoding alone would take more than the
// budget is left out at once; the others wait for their share.
#include "TestSupport.h"

#include "../src/ImageFileHeaders.h"
#include "../src/ImageMemoryBudget.h"

#include <fileparser/KxOsgKeptImage.h>
#include <fileparser/KxOsgSceneReader.h>
#include <testdata/ClaimingImages.h>

#include <osg/Geode>
#include <osg/Image>
#include <osg/Texture2D>
#include <osgDB/ReaderWriter>
#include <osgDB/Registry>
#include <osgDB/WriteFile>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// width x height pixels of one colour as the library's plugin for `extension` writes them.
std::vector<unsigned char> PluginImageFile(const char* extension, int width, int height)
{
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(width, height, 1, GL_RGB, GL_UNSIGNED_BYTE);
    std::fill(image->data(), image->data() + image->getTotalSizeInBytes(), 70);
    osgDB::ReaderWriter* writer = osgDB::Registry::instance()->getReaderWriterForExtension(extension);
    std::ostringstream out;
    EXPECT_TRUE(writer && writer->writeImage(*image, out).success()) << extension;
    const std::string bytes = out.str();
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

std::vector<unsigned char> QtImageFile(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(10, 120, 200));
    return ImageFileBytes(image, format);
}

KxImageFileHeader HeaderOf(KxImageFileKind kind, const std::vector<unsigned char>& bytes, bool& read)
{
    KxImageFileHeader header;
    read = KxReadImageFileHeader(kind, bytes.data(), bytes.size(), header);
    return header;
}

TEST(ImageFileSizing, HeadersGiveTheSizeOfEveryKindRead)
{
    std::vector<unsigned char> cube = PluginImageFile("dds", 37, 23);
    cube[113] |= 0x02;  // the cube-map flag (0x200) of its second capabilities
    struct Case {
        const char* what;
        KxImageFileKind kind;
        std::vector<unsigned char> bytes;
        bool sized;
    };
    const Case cases[] = {
        {"PNG", KxImageFileKind::Png, PluginImageFile("png", 37, 23), true},
        {"JPEG", KxImageFileKind::Jpeg, PluginImageFile("jpg", 37, 23), true},
        {"BMP", KxImageFileKind::Bmp, PluginImageFile("bmp", 37, 23), true},
        {"TGA", KxImageFileKind::Tga, PluginImageFile("tga", 37, 23), true},
        {"TIFF", KxImageFileKind::Tiff, PluginImageFile("tif", 37, 23), true},
        {"DDS", KxImageFileKind::Dds, PluginImageFile("dds", 37, 23), true},
        {"DDS of a cube", KxImageFileKind::Dds, cube, false},
        {"PNG read as BMP", KxImageFileKind::Bmp, PluginImageFile("png", 37, 23), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool read = false;
        const KxImageFileHeader header = HeaderOf(c.kind, c.bytes, read);
        EXPECT_EQ(read, c.sized);
        if (!c.sized)
            continue;
        EXPECT_EQ(header.width, 37u);
        EXPECT_EQ(header.height, 23u);
        EXPECT_EQ(KxImageFileHeaderRefusal(header, c.bytes.size()), "");
        // Cut inside its header, no file gives a size.
        const std::vector<unsigned char> cut(c.bytes.begin(), c.bytes.begin() + 10);
        EXPECT_FALSE(KxReadImageFileHeader(c.kind, cut.data(), cut.size(), *std::make_unique<KxImageFileHeader>()));
    }
}

// Past the side cap, or claiming more pixels than the best coding of the kind
// puts in the bytes held; files that hold what they claim, one colour of
// thousands of pixels a side in a few kilobytes among them, pass.
TEST(ImageFileSizing, HeadersPastTheCapOrPastTheirBytesAreRefused)
{
    std::vector<unsigned char> headerOnly = testdata::OneColourTgaFile(8192, 8192);
    headerOnly.resize(40);
    struct Case {
        const char* what;
        KxImageFileKind kind;
        std::vector<unsigned char> bytes;
        const char* refusal;  // a part of it; empty: none
    };
    const Case cases[] = {
        {"JPEG claiming 20000 x 20000", KxImageFileKind::Jpeg, testdata::JpegFileClaiming(20000, 20000),
         "an image of 20000 x 20000 pixels is past the cap of 16384 a side"},
        {"PNG claiming 20000 x 20000", KxImageFileKind::Png, testdata::PngFileClaiming(20000, 20000),
         "an image of 20000 x 20000 pixels is past the cap of 16384 a side"},
        {"JPEG claiming 14000 x 14000", KxImageFileKind::Jpeg, testdata::JpegFileClaiming(14000, 14000),
         "bytes cannot hold 14000 x 14000 pixels"},
        {"PNG claiming 14000 x 14000", KxImageFileKind::Png, testdata::PngFileClaiming(14000, 14000),
         "bytes cannot hold 14000 x 14000 pixels"},
        {"TGA claiming 8192 x 8192 in its header alone", KxImageFileKind::Tga, headerOnly,
         "bytes cannot hold 8192 x 8192 pixels"},
        {"PNG of 2048 x 2048 in one colour", KxImageFileKind::Png, QtImageFile(2048, 2048, "PNG"), ""},
        {"JPEG of 2048 x 2048 in one colour", KxImageFileKind::Jpeg, QtImageFile(2048, 2048, "JPEG"), ""},
        {"TGA of 8192 x 8192 in one colour", KxImageFileKind::Tga, testdata::OneColourTgaFile(8192, 8192), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool read = false;
        const KxImageFileHeader header = HeaderOf(c.kind, c.bytes, read);
        ASSERT_TRUE(read);
        const std::string refusal = KxImageFileHeaderRefusal(header, c.bytes.size());
        if (*c.refusal == 0)
            EXPECT_EQ(refusal, "");
        else
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
}

TEST(ImageMemoryBudget, AShareAlonePastTheBudgetIsRefusedAtOnce)
{
    KxImageMemoryBudget budget(100);
    const KxImageMemoryBudget::Share most(budget, 90);
    EXPECT_TRUE(most);
    // Refused without waiting for the share held.
    EXPECT_FALSE(KxImageMemoryBudget::Share(budget, 101));
}

// Two shares that together pass the budget: the second waits, holding
// nothing, until the first is given back.
TEST(ImageMemoryBudget, AShareWaitsUntilAnotherIsGivenBack)
{
    KxImageMemoryBudget budget(100);
    auto first = std::make_unique<KxImageMemoryBudget::Share>(budget, 60);
    std::atomic<bool> taken{false};
    std::thread second([&] {
        const KxImageMemoryBudget::Share share(budget, 60);
        taken = bool(share);
    });
    while (budget.Waiting() == 0 && !taken)
        std::this_thread::yield();
    EXPECT_FALSE(taken);
    first.reset();
    second.join();
    EXPECT_TRUE(taken);
    EXPECT_TRUE(KxImageMemoryBudget::Share(budget, 100)) << "every share was given back";
}

// A tile naming an image file beside it: a kind that cannot pass as it is is
// decoded and kept encoded again, within the budget; one whose decoding alone
// would take more than the budget, of a kind sized by no header, larger than
// a tile's image files may be together or that is no regular file, is left
// out by name and the tile read.
TEST(ImageFileSizing, ImageFilesATileNamesAreSizedBeforeTheyAreDecoded)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    constexpr std::uintmax_t kMoreThanATile = std::uintmax_t(33) << 20;
    struct Case {
        const char* name;                  // as the tile names it
        std::vector<unsigned char> bytes;  // empty: a folder of that name
        const char* leftOut;               // why; empty: read
        std::uintmax_t size = 0;           // the file's size when more than its bytes (the rest a hole)
    };
    const Case cases[] = {
        {"small.tga", testdata::OneColourTgaFile(64, 48), ""},
        {"small.bmp", PluginImageFile("bmp", 64, 48), ""},
        {"small.dds", PluginImageFile("dds", 64, 48), ""},
        {"small.tif", PluginImageFile("tif", 64, 48), ""},
        {"wide.tga", testdata::OneColourTgaFile(16384, 8192),
         "its pixels alone need more than the 768 MB a conversion gives"},
        {"gif.tga", {'G', 'I', 'F', '8', '9', 'a', 64, 0, 48, 0}, "its size cannot be read from its header"},
        {"folder.png", {}, "it is no regular file"},
        {"huge.jpg", testdata::JpegFileClaiming(64, 48), "take more than 32 MB together", kMoreThanATile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image = folder.path + "/" + c.name;
        if (c.bytes.empty())
            std::filesystem::create_directory(image);
        else
            std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                         std::streamsize(c.bytes.size()));
        if (c.size)
            std::filesystem::resize_file(image, c.size);
        osg::ref_ptr<osg::Image> named = new osg::Image;
        named->allocateImage(2, 2, 1, GL_RGB, GL_UNSIGNED_BYTE);
        named->setFileName(c.name);
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->getOrCreateStateSet()->setTextureAttribute(0, new osg::Texture2D(named));
        const std::string path = folder.path + "/tile.osgb";
        const osg::ref_ptr<osgDB::Options> external = new osgDB::Options("WriteImageHint=UseExternal");
        ASSERT_TRUE(osgDB::writeNodeFile(*geode, path, external.get()));

        KxOsgbImageScope images;
        std::string error;
        const osg::ref_ptr<osg::Node> scene =
            KxReadOsgScene(path, osgDB::Registry::instance()->getOptions(), error, true, &images);
        ASSERT_TRUE(scene) << error;
        const auto* texture = dynamic_cast<const osg::Texture2D*>(
            scene->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
        ASSERT_TRUE(texture);
        const KxTextureData* kept = texture->getImage() ? KxKeptImageFile(*texture->getImage()) : nullptr;
        if (*c.leftOut == 0) {
            ASSERT_TRUE(kept);
            EXPECT_EQ(kept->m_enEncoding, IE_PNG);
            KxTextureData pixels;
            ASSERT_TRUE(KxImageOperator::DecodeTexture(*kept, pixels));
            EXPECT_EQ(pixels.m_nWidth, 64u);
            EXPECT_EQ(pixels.m_nHeight, 48u);
            EXPECT_EQ(images.imagesLeftOut, std::vector<std::string>());
            continue;
        }
        EXPECT_FALSE(kept);
        ASSERT_EQ(images.imagesLeftOut.size(), 1u);
        const std::string& line = images.imagesLeftOut.front();
        EXPECT_EQ(line.rfind(path + ": the image file " + c.name + " is left out: ", 0), 0u) << line;
        EXPECT_NE(line.find(c.leftOut), std::string::npos) << line;
    }
}

} // namespace
