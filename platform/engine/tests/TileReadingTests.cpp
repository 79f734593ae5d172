// How the tiles a model cache pages in are read: .osgb tiles through the converters' checked
// reader, with the image files it keeps decoded for drawing, and every failure, a thrown one too,
// as a tile that cannot be read.
#include "EngineTestSupport.h"

#include "drawing/TileSanitizer.h"

#include <testdata/DamagedOsgb.h>
#include <testdata/OpenedFiles.h>
#include <testdata/OsgbTileSet.h>

#include <osg/NodeVisitor>
#include <osg/PagedLOD>
#include <osg/Texture>
#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace {

// What a paged level is given for a finer file it cannot have.
bool IsCoarserLevelStandIn(const osg::Node* node)
{
    return node && node->getName() == "coarser level stand-in";
}

struct TextureImages : osg::NodeVisitor
{
    TextureImages() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& node) override
    {
        if (const osg::StateSet* state = node.getStateSet())
            for (unsigned unit = 0; unit < state->getNumTextureAttributeLists(); ++unit)
                if (const osg::Texture* texture = dynamic_cast<const osg::Texture*>(
                        state->getTextureAttribute(unit, osg::StateAttribute::TEXTURE)))
                    for (unsigned i = 0; i < texture->getNumImages(); ++i)
                        images.push_back(texture->getImage(i));
        traverse(node);
    }
    std::vector<const osg::Image*> images;
};

// The file the pager asks for when it pages a tile's first paged level at its finer child: the
// level's stored folder joined to the name, as the library joins them; empty when there is none.
std::string FinerFileOf(osg::Node& tile)
{
    struct FirstPagedLevel : osg::NodeVisitor
    {
        FirstPagedLevel() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::PagedLOD& lod) override
        {
            if (!found)
                found = &lod;
        }
        osg::PagedLOD* found = nullptr;
    } first;
    tile.accept(first);
    if (!first.found || first.found->getNumFileNames() < 2)
        return std::string();
    return first.found->getDatabasePath() + first.found->getFileName(1);
}

// The viewer's debug lines naming an image it left out ("image not read: <tile>: <image> is left
// out: <why>"), kept while one lives; tiles are read on the test's thread.
class ImagesNotRead
{
public:
    ImagesNotRead() : mPrevious(qInstallMessageHandler(&Keep)) { Lines().clear(); }
    ~ImagesNotRead() { qInstallMessageHandler(mPrevious); }
    ImagesNotRead(const ImagesNotRead&) = delete;
    ImagesNotRead& operator=(const ImagesNotRead&) = delete;
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }

private:
    static void Keep(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (message.startsWith("image not read:"))
            Lines().append(message);
    }
    QtMessageHandler mPrevious;
};

// A reader whose every read throws, as a read that runs out of memory does.
class ThrowingReader : public osgDB::ReaderWriter
{
public:
    ThrowingReader() { supportsExtension("throwingtile", "tiles whose read throws"); }
    ReadResult readNode(const std::string&, const Options*) const override { throw std::bad_alloc(); }
};

// Tiles of a cache in a folder, read from the folder or served from it over HTTP; beside the
// folder, in the same temporary folder, lies what is outside the cache.
class TileReadingTest : public ::testing::TestWithParam<bool>
{
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    void SetUp() override
    {
        ServedTiles served;
        served.folder = server.Url().toStdString() + "/";
        options = GetParam() ? ServedTileReadOptions(served, TileKind::Osgb)
                             : LocalTileReadOptions(folder.path().toStdString(), TileKind::Osgb);
        base = GetParam() ? served.folder : folder.path().toStdString() + "/";
    }

    osg::ref_ptr<osg::Node> Read(const std::string& relative) { return osgDB::readNodeFile(base + relative, options.get()); }

    QTemporaryDir root;
    const QString outside = root.path() + "/outside";
    QDir folder{QDir(root.path()).mkpath("set") ? root.path() + "/set" : QString()};
    LocalHttpServer server{folder.path()};
    osg::ref_ptr<osgDB::Options> options;
    std::string base;
};

TEST_P(TileReadingTest, JpegFilesInsideOsgbTilesComeWithTheirPixels)
{
    testdata::OsgbTileSetOptions given;
    given.folder = folder.path().toStdString();
    given.depth = 0;
    given.largeTile = false;
    given.jpegFiles = true;
    given.textureSize = 8;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(given, set, error)) << error;

    osg::ref_ptr<osg::Node> tile = Read(set.rootFiles.front().substr(given.folder.size() + 1));
    ASSERT_TRUE(tile);
    ASSERT_FALSE(IsCoarserLevelStandIn(tile.get()));
    TextureImages found;
    tile->accept(found);
    ASSERT_FALSE(found.images.empty());
    for (const osg::Image* image : found.images) {
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->data()) << "pixels to draw";
        EXPECT_GE(image->s(), 8);
        EXPECT_GE(image->t(), 8);
    }
}

// A tile whose bytes or whose file's place are damaged is not read; a good tile whose link is bad
// is read, and the link is not: nothing outside the cache is opened for either.
TEST_P(TileReadingTest, DamagedOsgbTilesAreTilesNotRead)
{
    for (testdata::OsgbDamage damage : testdata::kAllOsgbDamages) {
        SCOPED_TRACE(testdata::OsgbDamageName(damage));
        // Where a symbolic link on a server's disk leads is the server's to decide, not the viewer's.
        const bool throughSymlink =
            damage == testdata::OsgbDamage::LinkThroughSymlink || damage == testdata::OsgbDamage::SymlinkOutOfTheSet;
        if (GetParam() && throughSymlink)
            continue;
        std::string error;
        ASSERT_TRUE(testdata::WriteDamagedOsgb((folder.path() + "/damaged.osgb").toStdString(), damage, error,
                                               outside.toStdString()))
            << error;
        testdata::OpenedFiles opened;
        ASSERT_TRUE(QDir().mkpath(outside) && opened.Watch(outside.toStdString()));
        for (const char* stray : {"/damaged.obj", "/damaged.osg"})
            if (QFile::exists(folder.path() + stray))
                ASSERT_TRUE(opened.Watch((folder.path() + stray).toStdString()));
        const ImagesNotRead imagesNotRead;
        const osg::ref_ptr<osg::Node> tile = Read("damaged.osgb");
        if (testdata::OsgbDamagePlaceOf(damage) == testdata::OsgbDamagePlace::Link) {
            ASSERT_TRUE(tile);
            EXPECT_FALSE(IsCoarserLevelStandIn(tile.get())) << "a good tile";
            const std::string link = FinerFileOf(*tile);
            ASSERT_FALSE(link.empty());
            const osg::ref_ptr<osg::Node> linked = osgDB::readNodeFile(link, options.get());
            EXPECT_TRUE(IsCoarserLevelStandIn(linked.get())) << link;
        } else if (testdata::OsgbDamagePlaceOf(damage) == testdata::OsgbDamagePlace::ImageFile) {
            // Drawn without the image, which is left out undecoded; a tile read from a folder names it.
            ASSERT_TRUE(tile);
            EXPECT_FALSE(IsCoarserLevelStandIn(tile.get())) << "a good tile";
            if (!GetParam()) {
                EXPECT_EQ(ImagesNotRead::Lines().filter(testdata::OsgbDamageReason(damage)).size(), 1)
                    << ImagesNotRead::Lines().join('\n').toStdString();
            }
        } else {
            EXPECT_TRUE(IsCoarserLevelStandIn(tile.get()));
        }
        EXPECT_EQ(opened.Opened(), std::vector<std::string>());
    }
}

INSTANTIATE_TEST_SUITE_P(LocalAndServed, TileReadingTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Served" : "Local");
                         });

TEST(TileReading, ATileWhoseReadThrowsIsATileNotRead)
{
    osgDB::Registry::instance()->addReaderWriter(new ThrowingReader);
    osg::ref_ptr<osg::Node> read;
    osg::ref_ptr<osgDB::Options> options = LocalTileReadOptions(".", TileKind::Osgb);
    EXPECT_NO_THROW(read = osgDB::readNodeFile("tile.throwingtile", options.get()));
    EXPECT_TRUE(IsCoarserLevelStandIn(read.get()));
}

} // namespace
