// How the tiles a model cache pages in are read: .osgb tiles through the converters' checked
// reader, with the image files it keeps decoded for drawing, and every failure, a thrown one too,
// as a tile that cannot be read.
#include "EngineTestSupport.h"

#include "drawing/TileSanitizer.h"

#include <testdata/DamagedOsgb.h>
#include <testdata/OsgbTileSet.h>

#include <osg/NodeVisitor>
#include <osg/Texture>
#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include <QTemporaryDir>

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

// A reader whose every read throws, as a read that runs out of memory does.
class ThrowingReader : public osgDB::ReaderWriter
{
public:
    ThrowingReader() { supportsExtension("throwingtile", "tiles whose read throws"); }
    ReadResult readNode(const std::string&, const Options*) const override { throw std::bad_alloc(); }
};

// Tiles of a cache in a folder, read from the folder or served from it over HTTP.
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

    QTemporaryDir folder;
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

TEST_P(TileReadingTest, DamagedOsgbTilesAreTilesNotRead)
{
    for (testdata::OsgbDamage damage : testdata::kAllOsgbDamages) {
        SCOPED_TRACE(testdata::OsgbDamageName(damage));
        std::string error;
        ASSERT_TRUE(testdata::WriteDamagedOsgb((folder.path() + "/damaged.osgb").toStdString(), damage, error)) << error;
        EXPECT_TRUE(IsCoarserLevelStandIn(Read("damaged.osgb")));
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
