// What the pager may read for a model cache: tiles of the cache's own kind, from inside its folder
// by their resolved path, that are regular files. Files of any other kind, files outside the folder
// however they are reached, and a named pipe or a folder where a tile is expected are left out with
// a named line, never opened, and never reach any reader.
#include "EngineTestSupport.h"
#include "NotReadLog.h"
#include "StrayFiles.h"

#include "drawing/TileSanitizer.h"

#include <osg/NodeVisitor>
#include <osg/StateSet>
#include <osg/Texture>
#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include <testdata/OpenedFiles.h>
#include <testdata/QuadrantTexture.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <ostream>

namespace {

// The read returns a node with this name when it refuses a tile. The tests use it to tell a
// refusal from a tile that was really read.
bool IsCoarserLevelStandIn(const osg::Node* node)
{
    return node && node->getName() == "coarser level stand-in";
}

// Picks the read options: a local OSGB set, a local S3MB set, or OSGB tiles from a served folder.
enum class CacheKind { LocalOsgb, LocalS3mb, ServedOsgb };

// One case of the refusal test. id names the test instance, what is printed on failure, cache
// picks the read options, name builds the path to ask for from the set folder and the outside
// file, and reason must appear in the single log line.
struct LeftOut
{
    const char* id;
    const char* what;
    CacheKind cache;
    std::string (*name)(const std::string& set, const std::string& outside);
    const char* reason;
};

// Found by gtest when it prints a parameter, so failures show the short description instead of the
// struct's bytes.
void PrintTo(const LeftOut& given, std::ostream* out)
{
    *out << given.what;
}

const char* const kOtherKind = "it is not a tile of the cache's kind";
const char* const kOutside = "it lies outside the cache's folder";
const char* const kNoFile = "it is not a regular file";
// Starts with a slash, so it is appended straight to the set folder.
const std::string kTileFolder = "/Data/Tile_+000_+000";

// Each entry tests one rule: kind, folder, or regular file. OsgbTileOfS3mbCache names the cache's
// real tile, so that tile is refused only for its kind. In OutsideByParentFolders the three ".."
// climb from root/set/Data/Tile_+000_+000 to root, so the path lands in root/outside, beside the
// set.
const LeftOut kLeftOut[] = {
    {"ObjFile", "an OBJ file", CacheKind::LocalOsgb,
     [](const std::string& set, const std::string&) { return set + kTileFolder + "/evil.obj"; }, kOtherKind},
    {"ProxyOfObjFile", "a scene file whose proxy names an OBJ file", CacheKind::LocalOsgb,
     [](const std::string& set, const std::string&) { return set + kTileFolder + "/evil.osg"; }, kOtherKind},
    {"OsgbTileOfS3mbCache", "an OSGB tile of an S3MB cache", CacheKind::LocalS3mb,
     [](const std::string& set, const std::string&) { return set + kTileFolder + "/Tile_+000_+000.osgb"; },
     kOtherKind},
    {"OutsideByParentFolders", "a tile outside by ..", CacheKind::LocalOsgb,
     [](const std::string& set, const std::string&) { return set + kTileFolder + "/../../../outside/secret.osgb"; },
     kOutside},
    {"OutsideByAbsolutePath", "a tile outside by an absolute path", CacheKind::LocalOsgb,
     [](const std::string&, const std::string& outside) { return outside; }, kOutside},
    {"OutsideThroughSymbolicLink", "a tile outside through a symbolic link", CacheKind::LocalOsgb,
     [](const std::string& set, const std::string&) { return set + kTileFolder + "/link.osgb"; }, kOutside},
    {"LocalFileOfServedCache", "a file on disk named by a served cache", CacheKind::ServedOsgb,
     [](const std::string&, const std::string& outside) { return outside; }, kOutside},
    {"NamedPipe", "a named pipe where a tile is expected", CacheKind::LocalOsgb,
     [](const std::string& set, const std::string&) { return set + kTileFolder + "/pipe.osgb"; }, kNoFile},
    {"Folder", "a folder where a tile is expected", CacheKind::LocalS3mb,
     [](const std::string& set, const std::string&) { return set + kTileFolder + "/folder.s3mb"; }, kNoFile},
};

// Fixture that puts a set with one OSGB cache at root/set, plus stray files in its tile folder and
// a root/outside folder. It also adds a named pipe and a folder named like an S3MB tile where
// tiles are expected.
class CacheWithStrayFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set = (root.path() + "/set").toStdString();
        ASSERT_TRUE(WriteOsgbModelCache(QString::fromStdString(set), "cache", 10.0, 10.0, 20.0, 0xffff00));
        std::string error;
        ASSERT_TRUE(WriteStrayFiles(set + kTileFolder, (root.path() + "/outside").toStdString(), Tile(), stray, error))
            << error;
        // ClosedPort gives a port where nothing answers, so a served read has nothing it could
        // fetch.
        servedFolder = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/set/";
        // The pipe has no writer. Opening it for reading would block, so any read that reached it
        // would hang the test instead of passing.
        ASSERT_EQ(mkfifo(Pipe().c_str(), 0644), 0);
        ASSERT_TRUE(std::filesystem::create_directory(set + kTileFolder + "/folder.s3mb"));
    }

    std::string Tile() const { return set + kTileFolder + "/Tile_+000_+000.osgb"; }
    std::string Pipe() const { return set + kTileFolder + "/pipe.osgb"; }

    // The served description is filled on every call but is used only in the default branch.
    osg::ref_ptr<osgDB::Options> Options(CacheKind kind) const
    {
        ServedTiles served;
        served.folder = servedFolder;
        switch (kind) {
        case CacheKind::LocalOsgb: return LocalTileReadOptions(set, TileKind::Osgb);
        case CacheKind::LocalS3mb: return LocalTileReadOptions(set, TileKind::S3mb);
        default: return ServedTileReadOptions(served, TileKind::Osgb);
        }
    }

    QTemporaryDir root;
    std::string set;
    std::string servedFolder;   // where nothing answers
    StrayFiles stray;
};

class PagedTileSetTest : public CacheWithStrayFiles, public ::testing::WithParamInterface<LeftOut>
{
};

TEST_P(PagedTileSetTest, IsLeftOutUnopened)
{
    const LeftOut& given = GetParam();
    testdata::OpenedFiles opened;
    // Watches every file a refused read could reach, including the cache's real tile and the pipe.
    // The list of opened files must stay empty.
    for (const std::string& file : {stray.obj, stray.proxy, stray.outside, Tile(), Pipe()})
        ASSERT_TRUE(opened.Watch(file)) << file;
    NotReadLog log;
    // Built per case. The two cases with an absolute path ignore the set folder and ask for the
    // outside file directly.
    const std::string name = given.name(set, stray.outside);

    osg::ref_ptr<osg::Node> read = osgDB::readNodeFile(name, Options(given.cache).get());

    EXPECT_TRUE(IsCoarserLevelStandIn(read.get()));
    EXPECT_EQ(opened.Opened(), std::vector<std::string>());
    const QStringList lines = NotReadLog::Lines();
    // Exactly one line per refusal, and it names both the path asked for and the reason.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().contains(QString::fromStdString(name))) << lines.front().toStdString();
    EXPECT_TRUE(lines.front().contains(given.reason)) << lines.front().toStdString();
}

// Instances are named by id, for example Files/PagedTileSetTest.IsLeftOutUnopened/ObjFile.
INSTANTIATE_TEST_SUITE_P(Files, PagedTileSetTest, ::testing::ValuesIn(kLeftOut),
                         [](const ::testing::TestParamInfo<LeftOut>& info) { return std::string(info.param.id); });

// The same set's own tiles read, a symbolic link that stays inside the folder too.
TEST_F(CacheWithStrayFiles, TilesInsideTheFolderAreRead)
{
    const std::string alias = set + kTileFolder + "/alias.osgb";
    // A relative link target resolves inside the tile folder, so the link counts as inside.
    std::filesystem::create_symlink("Tile_+000_+000.osgb", alias);
    // The third name climbs from Data to the set and comes back down; its doubled slash comes from
    // kTileFolder's leading slash. All three names resolve to the same tile inside the folder.
    for (const std::string& name : {Tile(), alias, set + "/Data/../" + kTileFolder + "/Tile_+000_+000.osgb"}) {
        osg::ref_ptr<osg::Node> read = osgDB::readNodeFile(name, Options(CacheKind::LocalOsgb).get());
        ASSERT_TRUE(read) << name;
        EXPECT_FALSE(IsCoarserLevelStandIn(read.get())) << name;
    }
}

// A tile is not read again below itself, however its link names it, and the cache names that once;
// its neighbours are read there.
TEST_F(CacheWithStrayFiles, ATileOnThePathToTheTileNamingItIsNotReadAgain)
{
    const std::string alias = set + kTileFolder + "/alias.osgb";
    std::filesystem::create_symlink("Tile_+000_+000.osgb", alias);
    std::filesystem::copy_file(Tile(), set + kTileFolder + "/neighbour.osgb");
    const osg::ref_ptr<osgDB::Options> options = Options(CacheKind::LocalOsgb);
    // Options for reading the tiles named by Tile(). Under them, any name that resolves to Tile()
    // itself is refused.
    const osg::ref_ptr<osgDB::Options> below = OptionsBelowTile(Tile(), *options);
    NotReadLog log;
    for (const std::string& name : {Tile(), alias, set + "/Data/../" + kTileFolder + "/Tile_+000_+000.osgb"}) {
        const osg::ref_ptr<osg::Node> read = osgDB::readNodeFile(name, below.get());
        EXPECT_TRUE(IsCoarserLevelStandIn(read.get())) << name;
    }
    // Three refused names but a count of one.
    EXPECT_EQ(NotReadLog::Count("it lies on the path from the root tile to the tile that names it"), 1)
        << NotReadLog::Lines().join('\n').toStdString();
    // A byte copy under another name is a different file, so it reads normally below the tile.
    const osg::ref_ptr<osg::Node> neighbour = osgDB::readNodeFile(set + kTileFolder + "/neighbour.osgb", below.get());
    ASSERT_TRUE(neighbour);
    EXPECT_FALSE(IsCoarserLevelStandIn(neighbour.get()));
    // With the options from above the tile, the same file reads normally. The refusal comes only
    // with the options from OptionsBelowTile.
    const osg::ref_ptr<osg::Node> aboveItself = osgDB::readNodeFile(Tile(), options.get());
    EXPECT_FALSE(IsCoarserLevelStandIn(aboveItself.get()));
}

// A served tile likewise, by its address with "." and ".." folded, as the server reads it: it is
// not fetched again.
TEST_F(CacheWithStrayFiles, AServedTileOnThePathToTheTileNamingItIsNotFetchedAgain)
{
    const std::string tile = servedFolder + "Data/Tile.osgb";
    const osg::ref_ptr<osgDB::Options> below = OptionsBelowTile(tile, *Options(CacheKind::ServedOsgb));
    NotReadLog log;
    // Data/./Tile/../Tile.osgb folds to Data/Tile.osgb. %2e is a percent-encoded dot, so
    // Data/%2e/Tile.osgb folds to Data/Tile.osgb as well.
    for (const std::string& name : {tile, servedFolder + "Data/./Tile/../Tile.osgb", servedFolder + "Data/%2e/Tile.osgb"}) {
        const osg::ref_ptr<osg::Node> read = osgDB::readNodeFile(name, below.get());
        EXPECT_TRUE(IsCoarserLevelStandIn(read.get())) << name;
    }
    // Only one line in total, so the three names give no line for a failed fetch from the port
    // where nothing answers.
    EXPECT_EQ(NotReadLog::Lines().size(), 1) << NotReadLog::Lines().join('\n').toStdString();
    EXPECT_EQ(NotReadLog::Count("it lies on the path from the root tile to the tile that names it"), 1);
}

// The scene-graph library seeks a file that is not where it is named by its bare name in the
// folders it is told of; a tile missing from the cache is not sought there.
TEST_F(CacheWithStrayFiles, AMissingTileIsNotSoughtElsewhere)
{
    const std::string outside = (root.path() + "/outside").toStdString();
    // Puts files named secret.s3mb and, per the stray files, secret.osgb in the searched folder.
    // Each kind's missing tile then has a same-named file there to be found by.
    std::filesystem::copy_file(stray.outside, outside + "/secret.s3mb");
    // This list lives in the library's global registry, so the folder added here is removed at the
    // end of the test.
    osgDB::FilePathList& sought = osgDB::Registry::instance()->getDataFilePathList();
    sought.push_back(outside);
    for (CacheKind kind : {CacheKind::LocalOsgb, CacheKind::LocalS3mb}) {
        const std::string name = set + kTileFolder + (kind == CacheKind::LocalOsgb ? "/secret.osgb" : "/secret.s3mb");
        SCOPED_TRACE(name);
        testdata::OpenedFiles opened;
        // Watches the whole outside folder, so opening any file in it would be recorded.
        ASSERT_TRUE(opened.Watch(outside));
        const osg::ref_ptr<osg::Node> read = osgDB::readNodeFile(name, Options(kind).get());
        EXPECT_TRUE(IsCoarserLevelStandIn(read.get()));
        EXPECT_EQ(opened.Opened(), std::vector<std::string>());
    }
    sought.pop_back();
}

// The sides of the texture images a scene holds pixels of.
struct TextureImageSides : osg::NodeVisitor
{
    // TRAVERSE_ALL_CHILDREN also visits children that a LOD or switch would not show.
    TextureImageSides() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Node& node) override
    {
        // Looks at every texture unit of each node's state set and records the width s() of each
        // image that holds pixel data.
        if (const osg::StateSet* state = node.getStateSet())
            for (unsigned unit = 0; unit < state->getTextureAttributeList().size(); ++unit) {
                const auto* texture =
                    dynamic_cast<const osg::Texture*>(state->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
                for (unsigned i = 0; texture && i < texture->getNumImages(); ++i)
                    if (const osg::Image* image = texture->getImage(i); image && image->data())
                        sides.push_back(image->s());
            }
        traverse(node);
    }
    std::vector<int> sides;
};

// A tile whose picture lies in a folder of the set beside the tile folders (Textures/) is drawn
// with it.
TEST(PagedTileImages, AnImageFileInAFolderOfTheSetIsRead)
{
    QTemporaryDir root;
    const std::string set = root.path().toStdString();
    const double position[3] = {10.0, 10.0, 0.0};
    std::string profile, error;
    // InSetFolder places the tile's picture in a folder of the set beside the tile folders rather
    // than beside the tile.
    ASSERT_TRUE(testdata::WriteQuadrantOsgbSet(set, position, profile, error,
                                               testdata::QuadrantImageFile::InSetFolder))
        << error;
    const osg::ref_ptr<osgDB::Options> options = LocalTileReadOptions(set, TileKind::Osgb);
    const osg::ref_ptr<osg::Node> read = osgDB::readNodeFile(set + "/" + testdata::kQuadrantTile, options.get());
    ASSERT_TRUE(read);
    ASSERT_FALSE(IsCoarserLevelStandIn(read.get()));
    TextureImageSides images;
    read->accept(images);
    // Exactly one image with pixels, 64 wide. A missing or unread picture would leave the list
    // empty.
    EXPECT_EQ(images.sides, std::vector<int>{64});
}

} // namespace
