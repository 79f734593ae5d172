// .osgb tiles of every file version producers write: the converters' checked
// reader gives the scene the scene-graph library's own reader gives, and the
// same scene at every version.
#include "OsgbSceneSummary.h"
#include "TestSupport.h"

#include <fileparser/KxOsgSceneReader.h>
#include <testdata/OsgbFileVersion.h>
#include <testdata/OsgbTileSet.h>

#include <osg/Geode>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgDB/WriteFile>
#include <osgText/Text>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

OsgbSceneSummary CheckedRead(const std::string& path)
{
    std::string error;
    osg::ref_ptr<osg::Node> scene = KxReadOsgScene(path, osgDB::Registry::instance()->getOptions(), error);
    EXPECT_TRUE(scene) << error;
    return scene ? SummarizeOsgbScene(*scene) : OsgbSceneSummary();
}

OsgbSceneSummary PlainRead(const std::string& path)
{
    osg::ref_ptr<osg::Node> scene = osgDB::readRefNodeFile(path);
    EXPECT_TRUE(scene) << path;
    return scene ? SummarizeOsgbScene(*scene) : OsgbSceneSummary();
}

TEST(OsgbFileVersions, CheckedReadGivesTheLibrarysSceneAtEveryVersion)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    // A projected set of five levels with JPEG textures, whose finest files
    // name finer ones never written.
    testdata::OsgbTileSetOptions options;
    options.folder = folder.path + "/source";
    options.folderCount = 2;
    options.depth = 4;
    options.childrenPerTile = 1;
    options.trianglesPerFile = 32;
    options.largeTile = false;
    options.textureSize = 16;
    options.jpegFiles = true;
    options.unwrittenFinerFiles = true;
    options.coordinateSystem = "EPSG:4547";
    options.position[0] = 438000.0;
    options.position[1] = 4420000.0;
    testdata::OsgbTileSet source;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, source, error)) << error;

    // The current version's files, written the same way, are what every
    // version must give.
    std::vector<OsgbSceneSummary> current;
    for (const std::string& file : source.files) {
        const std::string copy = folder.path + "/current.osgb";
        ASSERT_TRUE(testdata::RewriteOsgbAtVersion(file, copy, testdata::CurrentOsgbFileVersion(), error)) << error;
        current.push_back(CheckedRead(copy));
        ASSERT_FALSE(current.back().primitives.empty());
        ASSERT_FALSE(current.back().pixels.empty());
    }
    for (const int* version = testdata::OsgbFileVersionsBegin(); version != testdata::OsgbFileVersionsEnd();
         ++version) {
        SCOPED_TRACE("file version " + std::to_string(*version));
        for (size_t i = 0; i < source.files.size(); ++i) {
            SCOPED_TRACE(source.files[i]);
            const std::string path = folder.path + "/v" + std::to_string(*version) + ".osgb";
            ASSERT_TRUE(testdata::RewriteOsgbAtVersion(source.files[i], path, *version, error)) << error;
            const OsgbSceneSummary checked = CheckedRead(path);
            EXPECT_TRUE(checked == PlainRead(path)) << "as the library reads it";
            EXPECT_TRUE(checked == current[i]) << "as the current version's file";
        }
    }
}

// A text, whose class gives a value of a deprecated property that the
// property's names leave out, reads as the library reads it.
TEST(OsgbFileVersions, TextReadsAsTheLibraryReadsIt)
{
    KxFileParseManager::Initialize();
    TempFolder folder;
    const std::string path = folder.path + "/text.osgb";
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(new osgText::Text);
    ASSERT_TRUE(osgDB::writeNodeFile(*geode, path));
    std::string error;
    osg::ref_ptr<osg::Node> checked = KxReadOsgScene(path, osgDB::Registry::instance()->getOptions(), error);
    ASSERT_TRUE(checked) << error;
    EXPECT_TRUE(SummarizeOsgbScene(*checked) == PlainRead(path));
}

// Tiles of two producers, as users bring them (file version 91, JPEG
// textures, paged levels naming finer files that are absent).
TEST(OsgbFileVersions, RealTilesReadAsTheLibraryReadsThem)
{
    KxFileParseManager::Initialize();
    const fs::path tiles = fs::path(VELMOR_SHARED_DATA_DIR) / "osgb-tiles";
    if (!fs::is_directory(tiles))
        GTEST_SKIP() << "no real tiles at " << tiles;
    for (const auto& entry : fs::recursive_directory_iterator(tiles)) {
        if (entry.path().extension() != ".osgb")
            continue;
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        std::string error;
        osg::ref_ptr<osg::Node> checked = KxReadOsgScene(path, osgDB::Registry::instance()->getOptions(), error);
        osg::ref_ptr<osg::Node> plain = osgDB::readRefNodeFile(path);
        ASSERT_EQ(bool(checked), bool(plain)) << error;
        if (plain) {
            EXPECT_TRUE(SummarizeOsgbScene(*checked) == SummarizeOsgbScene(*plain));
        }
    }
}

} // namespace
