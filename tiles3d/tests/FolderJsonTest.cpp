// Tile-folder JSON and the driver's handling of the folders a profile lists.
#include <tiles3d/B3DMThread.h>
#include <tiles3d/ExportDrivers.h>
#include <tiles3d/ExportGlobals.h>
#include <tiles3d/FolderJson.h>

#include "TestFolder.h"
#include "TileBytes.h"

#include <testdata/OsgbTileSet.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>

namespace {

// Generate writes an OSGB tile set under the folder's "src", `depth` levels below the root with
// `children` children per tile. A failed write is only an EXPECT failure, so the caller still gets
// whatever set was filled.
testdata::OsgbTileSet Generate(const TestFolder& folder, int depth, int children)
{
    testdata::OsgbTileSetOptions options;
    options.folder = folder.Path("src");
    options.depth = depth;
    options.childrenPerTile = children;
    // Eight triangles per file and no large tile keep every file small, so the tests stay quick.
    options.trianglesPerFile = 8;
    options.largeTile = false;
    testdata::OsgbTileSet set;
    std::string error;
    EXPECT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    return set;
}

TEST(FolderJson, ErrorHalvesPerLevelAndLeavesHaveNoChildren)
{
    TestFolder folder;
    const testdata::OsgbTileSet set = Generate(folder, 3, 1);
    // The root is made relative to "src" with '/' separators, so the same string names the input
    // and, with its extension swapped, the JSON written under "out".
    const std::string root = std::filesystem::relative(set.rootFiles[0], folder.Path("src")).generic_string();
    KxBoundingSphere sphere;
    // The content extension is "pnts", and `sphere` receives the bounding sphere of the whole
    // folder tree.
    ASSERT_TRUE(WriteTileFolderJson(folder.Unicode("src"), folder.Unicode("out"), NerqUnicodeString(root.c_str()),
                                    u"pnts", &sphere));
    // Dropping the last four characters keeps the dot and swaps a four-letter extension, e.g.
    // "Tile_1/Tile_1.osgb" becomes "Tile_1/Tile_1.json".
    std::string json = root.substr(0, root.size() - 4) + "json";
    rapidjson::Document doc;
    doc.Parse(folder.Read("out/" + json).c_str());
    ASSERT_FALSE(doc.HasParseError());
    const double r = doc["geometricError"].GetDouble();
    EXPECT_EQ(doc["root"]["geometricError"].GetDouble(), r);
    EXPECT_STREQ(doc["root"]["refine"].GetString(), "REPLACE");
    EXPECT_NE(std::string(doc["root"]["content"]["url"].GetString()).find(".pnts"), std::string::npos);
    EXPECT_FALSE(doc.HasMember("transform"));
    const rapidjson::Value* tile = &doc["root"];
    // With one child per tile the first child is the whole next level, so this walks the chain
    // down to the leaf. Level k must carry r / 2^k; for r = 8 that gives 4, 2, 1.
    for (int level = 1; level <= 3; ++level) {
        ASSERT_TRUE(tile->HasMember("children"));
        ASSERT_EQ((*tile)["children"].Size(), 1u);
        tile = &(*tile)["children"][0];
        EXPECT_EQ((*tile)["geometricError"].GetDouble(), r / (1 << level));
        // Only the root states a refine mode; the children carry none of their own.
        EXPECT_FALSE(tile->HasMember("refine"));
    }
    EXPECT_FALSE(tile->HasMember("children"));
    // Element 3 of a 3D Tiles sphere is its radius, so the sphere handed back must be the root's
    // bounding volume.
    EXPECT_EQ(sphere.GetRadius(), doc["root"]["boundingVolume"]["sphere"][3].GetDouble());
    // No tree file is left beside the JSON.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path("out")))
        EXPECT_NE(entry.path().extension(), ".xml");
}

TEST(FolderJson, FoldersListedTwiceOrOutsideAreConvertedOnceOrRefused)
{
    TestFolder folder;
    const testdata::OsgbTileSet set = Generate(folder, 1, 2);
    std::string profile = folder.Read("src/Tileset.scp");
    // The profile's first Files block is copied twice after itself. The first copy repeats the
    // folder as it stands; the second gets "../../" put in front of its FileName so it points
    // above "src".
    const size_t files = profile.find("<qrl:Files>");
    const size_t end = profile.find("</qrl:Files>") + std::string("</qrl:Files>").size();
    const std::string entry = profile.substr(files, end - files);
    std::string escaping = entry;
    const size_t name = escaping.find("<qrl:FileName>") + std::string("<qrl:FileName>").size();
    // `name` is the index just past the opening FileName tag, so the prefix lands at the start of
    // the file name.
    escaping.insert(name, "../../");
    profile.insert(end, entry + escaping);
    folder.Write("src/Tileset.scp", profile);

    const ConversionResult result = ConvertOSGBTo3DTiles(folder.Unicode("src/Tileset.scp"), folder.Unicode("out"));
    // The repeated folder is converted once; the escaping one is refused and reported.
    EXPECT_EQ(result.filesWritten, static_cast<int>(set.files.size()) + 2);
    // Only the escaping entry fails, and one failure is enough to make the whole result not ok.
    EXPECT_EQ(result.filesFailed, 1);
    EXPECT_FALSE(result.ok);
    // Nothing was written beside the output folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_TRUE(entry.path().filename() == "src" || entry.path().filename() == "out") << entry.path();
    rapidjson::Document doc;
    doc.Parse(folder.Read("out/tileset.json").c_str());
    // The repeated folder is one child, whose volume holds its tiles; the escaping one is left out
    // and reported once.
    ASSERT_EQ(doc["root"]["children"].Size(), 1u);
    EXPECT_GT(doc["root"]["children"][0]["boundingVolume"]["sphere"][3].GetDouble(), 0.0);
    EXPECT_EQ(result.failures.size(), 1u);
}

// The workers keep what each file gives its folder's tree; the folder JSON built
// from that, whole or in part, is the JSON built by reading the files.
TEST(FolderJson, TreeFromTheWorkersFilesMatchesTheTreeReadAgain)
{
    TestFolder folder;
    const testdata::OsgbTileSet set = Generate(folder, 2, 3);
    // The worker converts every file into "tiles/" and records in mTileFiles what each file gives
    // its folder's tree.
    B3DMThread worker;
    for (const std::string& file : set.files)
        worker.mFiles.Add(NerqUnicodeString(file.c_str()));
    worker.mInputFolder = folder.Unicode("src/");
    worker.mOutputFolder = folder.Unicode("tiles/");
    worker.mExtension = u"b3dm";
    ASSERT_TRUE(worker.start());
    worker.wait();
    // mTileFiles holds one entry per source file, keyed as TileFileKey keys them.
    ASSERT_EQ(worker.mTileFiles.size(), set.files.size());

    const std::string root = std::filesystem::relative(set.rootFiles[0], folder.Path("src")).generic_string();
    const std::string json = root.substr(0, root.size() - 4) + "json";
    // `write` builds the folder JSON into `out` from the tile files in `known`. An empty map makes
    // every file be read, which gives the reference JSON.
    const auto write = [&](const std::string& out, const KxFilePagedInfo::TileFiles& known) {
        KxBoundingSphere sphere;
        EXPECT_TRUE(WriteTileFolderJson(folder.Unicode("src"), folder.Unicode(out), NerqUnicodeString(root.c_str()),
                                        u"b3dm", &sphere, known));
        return folder.Read(out + "/" + json);
    };
    const std::string reference = write("read", {});
    ASSERT_FALSE(reference.empty());

    // Every other entry is kept, so the build must read the missing half and still match the JSON
    // built purely from reading.
    KxFilePagedInfo::TileFiles half;
    bool take = true;
    for (const auto& entry : worker.mTileFiles) {
        if (take)
            half.insert(entry);
        take = !take;
    }
    EXPECT_EQ(write("all", worker.mTileFiles), reference);
    EXPECT_EQ(write("half", half), reference);

    // What the workers kept is used as it is: a box moved away moves the tree.
    KxFilePagedInfo::TileFiles moved = worker.mTileFiles;
    // The last file is a leaf (it has no links), so moving its box changes only the bounds it adds
    // to its parents.
    const KxFilePagedInfo::TileFile& leaf = moved[KxFilePagedInfo::TileFileKey(set.files.back().c_str())];
    ASSERT_TRUE(leaf.links.empty());
    // The box is moved to 1e5 on x and y, far from the generated tiles. The JSON can then match
    // the reference only if the kept value were ignored and the file read again.
    moved[KxFilePagedInfo::TileFileKey(set.files.back().c_str())].box =
        KxBoundingBox(KxVector3d(1e5, 1e5, 0), KxVector3d(1e5 + 1, 1e5 + 1, 1));
    EXPECT_NE(write("moved", moved), reference);
}

// A tile whose file got no output keeps its volume and children but names no
// content, so every content url of the folder JSON exists.
TEST(FolderJson, TilesOfUnconvertedFilesNameNoContent)
{
    TestFolder folder;
    const testdata::OsgbTileSet set = Generate(folder, 2, 2);
    const std::string root = std::filesystem::relative(set.rootFiles[0], folder.Path("src")).generic_string();
    const std::string json = root.substr(0, root.size() - 4) + "json";
    std::set<std::filesystem::path> unconverted;
    // Files at indices 0, 2, 4, … are marked unconverted, so both converted and unconverted tiles
    // appear at every depth.
    for (size_t k = 0; k < set.files.size(); k += 2)
        unconverted.insert(KxFilePagedInfo::TileFileKey(set.files[k].c_str()));
    // A null sphere and an empty known map are both accepted. Content urls use the "osgb"
    // extension, so each url names a source file itself.
    ASSERT_TRUE(WriteTileFolderJson(folder.Unicode("src"), folder.Unicode("out"), NerqUnicodeString(root.c_str()),
                                    u"osgb", nullptr, KxFilePagedInfo::TileFiles(), unconverted));
    rapidjson::Document doc;
    doc.Parse(folder.Read("out/" + json).c_str());
    ASSERT_FALSE(doc.HasParseError());
    // Urls are relative to the JSON's folder, so the JSON's location under "src" turns each url
    // back into a source path.
    const std::filesystem::path jsonFolder = std::filesystem::path(folder.Path("src/" + json)).parent_path();
    int tiles = 0, withContent = 0;
    // `visit` walks the tree recursively, counting every tile and those that name content. Every
    // tile must keep its bounding volume, content or not.
    std::function<void(const rapidjson::Value&)> visit = [&](const rapidjson::Value& tile) {
        ++tiles;
        ASSERT_TRUE(tile.HasMember("boundingVolume"));
        if (tile.HasMember("content")) {
            ++withContent;
            // The content url, read against the source folder, names a converted file.
            const auto source = KxFilePagedInfo::TileFileKey(
                (jsonFolder / tile["content"]["url"].GetString()).generic_string().c_str());
            EXPECT_EQ(unconverted.count(source), 0u) << tile["content"]["url"].GetString();
        }
        if (tile.HasMember("children"))
            for (const rapidjson::Value& child : tile["children"].GetArray())
                visit(child);
    };
    visit(doc["root"]);
    // Every source file still gives a tile, so dropping content removes no part of the tree.
    EXPECT_EQ(tiles, static_cast<int>(set.files.size())) << "the tree stays whole";
    EXPECT_EQ(withContent, static_cast<int>(set.files.size() - unconverted.size()));
}

// A worker that could not start, or whose run ended by an exception, leaves
// its remaining files unreached; the driver counts them as failed.
TEST(B3DMThread, FilesAWorkerNeverReachedAreKnown)
{
    // StoppingWorker writes at most the first file and then throws, so its run ends by an
    // exception with every later file unreached.
    struct StoppingWorker : B3DMThread
    {
        int run() override
        {
            NerqUnicodeString output;
            // B3dmOutputPath fails for a file outside the input folder, and then nothing is
            // converted for it.
            if (B3dmOutputPath(mFiles[0], mInputFolder, mOutputFolder, mExtension, output) &&
                ConvertModelFileToB3DM(mFiles[0], output))
                ++mFilesWritten;
            throw std::runtime_error("stopped");
        }
    };
    TestFolder folder;
    const testdata::OsgbTileSet set = Generate(folder, 1, 2);
    StoppingWorker worker;
    for (const std::string& file : set.files)
        worker.mFiles.Add(NerqUnicodeString(file.c_str()));
    worker.mInputFolder = folder.Unicode("src/");
    worker.mOutputFolder = folder.Unicode("out/");
    worker.mExtension = u"b3dm";
    // Before the worker starts, every file is counted as unreached.
    EXPECT_EQ(worker.UnreachedFiles().size(), set.files.size()) << "before it starts";
    ASSERT_TRUE(worker.start());
    worker.wait();
    ASSERT_EQ(worker.mFilesWritten, 1);
    const std::vector<NerqUnicodeString> unreached = worker.UnreachedFiles();
    ASSERT_EQ(unreached.size(), set.files.size() - 1);
    // Unreached files keep their input order, so the first one is the file right after the one
    // converted.
    EXPECT_EQ(unreached.front(), NerqUnicodeString(set.files[1].c_str()));
}

// The same set is converted twice: once without cancelling, where every file is written, and once
// with the flag already set, where none are.
TEST(B3DMThread, CancelStopsBeforeTheNextFile)
{
    TestFolder folder;
    const testdata::OsgbTileSet set = Generate(folder, 1, 2);
    for (const bool cancelled : {false, true}) {
        std::atomic<bool> cancel{cancelled};
        B3DMThread worker;
        for (const std::string& file : set.files)
            worker.mFiles.Add(NerqUnicodeString(file.c_str()));
        worker.mInputFolder = folder.Unicode("src/");
        // Each pass writes to its own folder, so files from the first pass cannot be taken for
        // output of the second.
        worker.mOutputFolder = folder.Unicode(cancelled ? "cancelled/" : "done/");
        worker.mExtension = u"b3dm";
        worker.mCancel = &cancel;
        // ConvertedFileCount is a global shared by all workers. It is reset before each pass so
        // the check sees only that pass, and reset again at the end so later tests start from
        // zero.
        ConvertedFileCount = 0;
        ASSERT_TRUE(worker.start());
        worker.wait();
        EXPECT_EQ(worker.mFilesWritten, cancelled ? 0 : static_cast<int>(set.files.size()));
        EXPECT_EQ(ConvertedFileCount.load(), cancelled ? 0 : static_cast<int>(set.files.size()));
    }
    ConvertedFileCount = 0;
}

} // namespace
