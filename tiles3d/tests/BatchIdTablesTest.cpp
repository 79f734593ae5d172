#include <tiles3d/BatchIdTables.h>
#include <tiles3d/ExportDrivers.h>
#include <tiles3d/ProfileReaders.h>

#include "OsgArrays.h"
#include "TestFolder.h"
#include "TileBytes.h"

#include <common/TileOfSet.h>
#include <fileparser/KxFileParser.h>
#include <stream/KxFile.h>
#include <testdata/OsgbTileSet.h>
#include <toolkit/KxMarkup.h>
#include <toolkit/KxThread.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/PagedLOD>
#include <osgDB/ReadFile>

namespace {

osg::ref_ptr<osg::Geode> GeodeWithIds(const std::vector<uint32_t>& ids)
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(new osg::Vec3Array(ids.size()));
    osg::ref_ptr<osg::UIntArray> values = new osg::UIntArray;
    values->assign(ids.begin(), ids.end());
    geometry->setSecondaryColorArray(values, osg::Array::BIND_PER_VERTEX);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    return geode;
}

struct BatchIdTablesTest : ::testing::Test
{
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        BatchIdToIndex.clear();
        BatchIndexToId.clear();
    }
};

TEST_F(BatchIdTablesTest, NumbersIdsByFirstMeeting)
{
    CollectGeometryBatchIds(GeodeWithIds({5, 5, 0, 3, 5}));
    EXPECT_EQ(BatchIdToIndex, (std::map<uint32_t, uint32_t>{{3, 2}, {5, 1}}));
    EXPECT_EQ(BatchIndexToId, (std::map<uint32_t, uint32_t>{{1, 5}, {2, 3}}));
    // A later tile keeps the index of the first occurrence.
    CollectGeometryBatchIds(GeodeWithIds({3, 8}));
    EXPECT_EQ(BatchIndexToId, (std::map<uint32_t, uint32_t>{{1, 5}, {2, 3}, {3, 8}}));
}

TEST_F(BatchIdTablesTest, FindsIdsBelowTransformsAndPagedLods)
{
    osg::ref_ptr<osg::PagedLOD> lod = new osg::PagedLOD;
    osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform;
    transform->addChild(GeodeWithIds({11}));
    lod->addChild(transform, 0, 100, "child.osgb");
    CollectGeometryBatchIds(lod);
    EXPECT_EQ(BatchIdToIndex.count(11), 1u);
}

TEST_F(BatchIdTablesTest, IgnoresOtherArrayKindsAndLooseGeometries)
{
    osg::ref_ptr<osg::Geometry> floats = new osg::Geometry;
    floats->setSecondaryColorArray(Filled<osg::FloatArray>(3, 1.0f), osg::Array::BIND_PER_VERTEX);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(floats);
    osg::ref_ptr<osg::Group> group = new osg::Group;
    group->addChild(geode);
    // A geometry straight under a group is not a geode's geometry.
    group->addChild(GeodeWithIds({4})->getDrawable(0));
    CollectGeometryBatchIds(group);
    EXPECT_TRUE(BatchIdToIndex.empty());
}

// A tile set of tiny tiles: `folders` folders, `depth` levels below each root.
testdata::OsgbTileSetOptions SmallTileSet(const TestFolder& folder, int folders, int depth)
{
    testdata::OsgbTileSetOptions options;
    options.folder = folder.Path();
    options.folderCount = folders;
    options.depth = depth;
    options.childrenPerTile = 2;
    options.trianglesPerFile = 8;
    options.largeTile = false;
    return options;
}

void WriteTileSet(const testdata::OsgbTileSetOptions& options, testdata::OsgbTileSet& set)
{
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
}

void ReadProfile(const testdata::OsgbTileSet& set, CacheProfileInfo& info)
{
    KxMarkup profile;
    ASSERT_TRUE(profile.Load(NerqUnicodeString(set.profilePath.c_str())));
    ReadOSGBProfile(profile, info);
    ASSERT_EQ(info.osgbRootFiles.GetSize(), set.rootFiles.size());
}

// The root files are read once, by the eight workers that convert them (ten
// folders: some worker holds two roots); the tables still number the ids as
// reading the files one after the other in the profile's order does.
TEST_F(BatchIdTablesTest, RootFilesReadTogetherNumberIdsInProfileOrder)
{
    TestFolder folder;
    const testdata::OsgbTileSetOptions options = SmallTileSet(folder, 10, 1);
    testdata::OsgbTileSet set;
    ASSERT_NO_FATAL_FAILURE(WriteTileSet(options, set));
    CacheProfileInfo info;
    ASSERT_NO_FATAL_FAILURE(ReadProfile(set, info));

    // The profile lists the folders in the order they were written.
    for (const std::string& file : set.rootFiles)
        CollectGeometryBatchIds(osgDB::readRefNodeFile(file).get());
    const std::map<uint32_t, uint32_t> expected = BatchIdToIndex;
    const std::map<uint32_t, uint32_t> expectedIds = BatchIndexToId;
    Clear();
    for (auto file = set.rootFiles.rbegin(); file != set.rootFiles.rend(); ++file)
        CollectGeometryBatchIds(osgDB::readRefNodeFile(*file).get());
    ASSERT_NE(BatchIdToIndex, expected) << "the order of the files must matter";
    Clear();
    ASSERT_TRUE(CollectBatchIds(NerqUnicodeString(set.profilePath.c_str()), info));
    EXPECT_EQ(BatchIdToIndex, expected);
    EXPECT_EQ(BatchIndexToId, expectedIds);
    Clear();
    TestFolder out;
    ConversionResult result;
    ExportTileFolders(NerqUnicodeString(set.profilePath.c_str()), out.Unicode(), info, u"osgb", result, true);
    EXPECT_TRUE(result.failures.empty()) << result.failures.front();
    EXPECT_EQ(result.filesWritten, static_cast<int>(set.files.size()) + 1 + options.folderCount);
    EXPECT_EQ(BatchIdToIndex, expected);
    EXPECT_EQ(BatchIndexToId, expectedIds);
    // Every tile, a root's too, lists its ids by their number in those tables.
    int tables = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.Path())) {
        if (entry.path().extension() != ".b3dm")
            continue;
        SCOPED_TRACE(entry.path().string());
        B3dmParts parts;
        ASSERT_NO_FATAL_FAILURE(ReadB3dm(ReadBytes(entry.path().string()), parts));
        if (parts.batchTable.IsNull())
            continue;
        ++tables;
        // Ids the tables lack (0 for meshes without ids among them) come last.
        std::vector<uint32_t> ranks;
        for (const auto& id : parts.batchTable["id"].GetArray()) {
            const auto rank = expected.find(id.GetUint());
            ranks.push_back(rank == expected.end() ? UINT32_MAX : rank->second);
        }
        EXPECT_TRUE(std::is_sorted(ranks.begin(), ranks.end()));
    }
    EXPECT_GT(tables, options.folderCount);
    ClearCacheProfileInfo(info);
}

// A root file that cannot be read gives no ids: the conversion reports it,
// numbers the other roots' ids in the profile's order and waits for no one
// (nine folders: the worker of the broken root holds a later root too).
// A helper thread of the export that cannot start loses nothing in silence:
// batch ids read without some roots would number every later id wrongly, so
// none are taken; each folder whose JSON it held is a failure named with the
// reason. Nothing waits for the thread that never ran.
TEST_F(BatchIdTablesTest, AHelperThreadThatCannotStartIsReported)
{
    TestFolder folder;
    const testdata::OsgbTileSetOptions options = SmallTileSet(folder, 10, 1);
    testdata::OsgbTileSet set;
    ASSERT_NO_FATAL_FAILURE(WriteTileSet(options, set));
    CacheProfileInfo info;
    ASSERT_NO_FATAL_FAILURE(ReadProfile(set, info));
    // The second helper started (folders 1 and 9 of ten) cannot start.
    static int started;
    started = 0;
    StartExportHelper = [](KxThread& thread) { return ++started != 2 && StartExportHelperThread(thread); };

    Clear();
    EXPECT_FALSE(CollectBatchIds(NerqUnicodeString(set.profilePath.c_str()), info));
    EXPECT_TRUE(BatchIdToIndex.empty());
    EXPECT_TRUE(BatchIndexToId.empty());

    started = 0;
    TestFolder out;
    ConversionResult result;
    ExportTileFolders(NerqUnicodeString(set.profilePath.c_str()), out.Unicode(), info, u"osgb", result, true);
    StartExportHelper = StartExportHelperThread;
    result.Finish();
    EXPECT_FALSE(result.ok);
    // Each of the two folders, and each of their three tiles, which no JSON links and which are not kept.
    ASSERT_EQ(result.failures.size(), 2u + 2u * 3u) << ::testing::PrintToString(result.failures);
    for (const int k : {1, 9}) {
        const std::string name = testdata::TileFolderName(k, options.folderCount);
        const std::string root = "Data/" + name + "/" + name + ".osgb";
        EXPECT_FALSE(std::filesystem::exists(out.Path("Data/" + name + "/" + name + ".json"))) << root;
        EXPECT_EQ(std::count(result.failures.begin(), result.failures.end(),
                             "no tile-folder JSON for " + root + ": its thread could not start"),
                  1)
            << root;
        for (const std::string& file : set.files) {
            if (file.find("/" + name + "/") == std::string::npos)
                continue;
            const std::string relative = std::filesystem::relative(file, folder.Path()).string();
            EXPECT_FALSE(std::filesystem::exists(out.Path(KxFile::ChangeExt(relative.c_str(), u"b3dm").ToStd())))
                << relative;
            EXPECT_EQ(std::count(result.failures.begin(), result.failures.end(),
                                 UnreachedTileLeftOut(file)),
                      1)
                << file;
        }
    }
}

TEST_F(BatchIdTablesTest, UnreadableRootGivesNoIdsAndHoldsNoOneUp)
{
    TestFolder folder;
    const testdata::OsgbTileSetOptions options = SmallTileSet(folder, 9, 0);
    testdata::OsgbTileSet set;
    ASSERT_NO_FATAL_FAILURE(WriteTileSet(options, set));
    std::ofstream(set.rootFiles.front(), std::ios::binary | std::ios::trunc) << "not a tile";
    for (size_t k = 1; k < set.rootFiles.size(); ++k)
        CollectGeometryBatchIds(osgDB::readRefNodeFile(set.rootFiles[k]).get());
    const std::map<uint32_t, uint32_t> expected = BatchIdToIndex;
    ASSERT_FALSE(expected.empty());
    Clear();

    CacheProfileInfo info;
    ASSERT_NO_FATAL_FAILURE(ReadProfile(set, info));
    TestFolder out;
    ConversionResult result;
    ExportTileFolders(NerqUnicodeString(set.profilePath.c_str()), out.Unicode(), info, u"osgb", result, true);
    ClearCacheProfileInfo(info);
    const std::string broken = std::filesystem::path(set.rootFiles.front()).filename().string();
    EXPECT_TRUE(std::any_of(result.failures.begin(), result.failures.end(),
                            [&](const std::string& failure) { return failure.find(broken) != std::string::npos; }));
    EXPECT_EQ(result.filesWritten, static_cast<int>(set.files.size()) - 1 + options.folderCount - 1 + 1);
    EXPECT_EQ(BatchIdToIndex, expected);
}

// Roots give their ids in any order; a root's tile is numbered by the roots
// up to it alone, and the tables are filled once the last root has given. A
// second gift of a root (a stopping worker's empty list) changes nothing.
TEST_F(BatchIdTablesTest, RootIdsGivenConcurrentlyNumberByThePrefixOfRoots)
{
    RootBatchIds roots(3);
    std::thread late([&] { roots.Give(2, {7, 4}); });
    roots.Give(1, {4, 5, 9});
    roots.Give(0, {9, 3});
    EXPECT_EQ(roots.RanksThrough(1), (std::map<uint32_t, uint32_t>{{9, 1}, {3, 2}, {4, 3}, {5, 4}}));
    roots.Give(1, {});
    late.join();
    roots.WaitForAll();
    EXPECT_EQ(BatchIdToIndex, (std::map<uint32_t, uint32_t>{{9, 1}, {3, 2}, {4, 3}, {5, 4}, {7, 5}}));
}

TEST_F(BatchIdTablesTest, TileTableFollowsTheConversionOrder)
{
    CollectGeometryBatchIds(GeodeWithIds({5, 3, 9}));
    TileBatchTable table;
    const uint32_t first[] = {9, 42, 9};
    const uint32_t second[] = {0, 5};
    table.Collect(first, 3);
    table.Collect(second, 2);
    table.Finish();
    // Known ids by their conversion-wide rank, then unknown ones as met.
    EXPECT_EQ(table.Ids(), (std::vector<uint32_t>{5, 9, 42, 0}));
    EXPECT_EQ(table.IndexOf(5), 0u);
    EXPECT_EQ(table.IndexOf(9), 1u);
    EXPECT_EQ(table.IndexOf(0), 3u);
    EXPECT_TRUE(TileBatchTable().IsEmpty());
}

} // namespace
