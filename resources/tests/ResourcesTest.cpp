// The resource collection: every entry the windows and panels load, at its format and size.
#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QResource>

#include <gtest/gtest.h>

namespace {

// The format is the name QImageReader reports, so JPEG files say "jpeg", not "jpg". The sizes are
// in pixels.
struct Entry
{
    const char* path;
    const char* format;
    int width;
    int height;
};

const Entry kEntries[] = {
    {":/DravelinVelmor.ico", "ico", 64, 64},
    {":/Resources/dravelinvelmor.png", "png", 151, 151},
    {":/Resources/DravelinLogo.png", "png", 190, 60},
    {":/Resources/Set.png", "png", 32, 32},
    {":/Resources/Layers.png", "png", 33, 32},
    {":/Resources/AddData.png", "png", 32, 33},
    {":/Resources/All.png", "png", 32, 32},
    {":/Resources/Tool.png", "png", 32, 31},
    {":/Resources/FlyManager.png", "png", 32, 33},
    {":/Resources/close.png", "png", 128, 128},
    {":/Resources/Image.png", "png", 96, 96},
    {":/Resources/tianditu.png", "png", 96, 96},
    {":/Resources/Bing.png", "png", 96, 96},
    {":/Resources/OSM.png", "png", 96, 96},
    {":/Resources/sci_park.jpg", "jpeg", 260, 208},
    {":/Resources/terrainAndImagery.jpg", "jpeg", 260, 208},
    {":/Resources/suofeiya.jpg", "jpeg", 260, 208},
    {":/Resources/S3MTiles_pointCloud.jpg", "jpeg", 260, 208},
    {":/Resources/S3MTiles_BIM.jpg", "jpeg", 260, 208},
    {":/Resources/S3MTiles_niaochao_water.jpg", "jpeg", 260, 208},
    {":/Resources/S3MTiles_srsb_water.jpg", "jpeg", 260, 208},
    {":/Resources/S3MTiles_vector.jpg", "jpeg", 1285, 793},
    {":/Resources/volume.jpg", "jpeg", 1215, 762},
    {":/Resources/cloud_64px.ico", "ico", 64, 40},
};

class ResourcesTest : public ::testing::Test
{
protected:
    // Qt requires argc and argv to stay valid for the application's lifetime, hence the statics.
    // The instance is created once for the suite, and only if none exists yet.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "resources_tests";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
};

TEST_F(ResourcesTest, EveryEntryDecodesAtItsFormatAndSize)
{
    for (const Entry& entry : kEntries) {
        SCOPED_TRACE(entry.path);
        const QResource resource(entry.path);
        ASSERT_TRUE(resource.isValid());
        // Every entry must be stored uncompressed in the collection.
        EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression);

        QImageReader reader(entry.path);
        // format() comes from the data read through the reader, so a file whose content does not
        // match its extension fails here.
        EXPECT_EQ(reader.format(), QByteArray(entry.format));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << qPrintable(reader.errorString());
        EXPECT_EQ(image.width(), entry.width);
        EXPECT_EQ(image.height(), entry.height);
        if (QByteArray(entry.format) == "ico") {
            // Each icon must hold a single image and keep its transparency.
            EXPECT_TRUE(image.hasAlphaChannel());
            EXPECT_EQ(reader.imageCount(), 1);
        }
    }
}

TEST_F(ResourcesTest, CollectionHoldsNothingElse)
{
    QStringList expected;
    for (const Entry& entry : kEntries)
        expected << entry.path;

    // Qt registers collections of its own under named folders; ours is the root's files
    // and the "Resources" folder.
    QStringList found;
    // Only the root's own files are listed, plus everything below "Resources" including
    // subfolders; other root folders are ignored.
    for (const QString& file : QDir(":/").entryList(QDir::Files))
        found << ":/" + file;
    QDirIterator it(":/Resources", QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();

    expected.sort();
    found.sort();
    // Both lists are sorted and joined with newlines, so a failure message shows exactly which
    // paths are extra or missing.
    EXPECT_EQ(found.join('\n').toStdString(), expected.join('\n').toStdString());
}

} // namespace
