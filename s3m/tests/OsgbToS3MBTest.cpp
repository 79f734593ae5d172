// The OSGB tile set to S3MB road: root files and worker groups, what the
// conversion writes, where the vertices land, and how it refuses bad input.
#include "CancelWhen.h"
#include "S3MTestSupport.h"

#include <s3m/OsgbTileFolders.h>
#include <s3m/S3MBTool.h>
#include <s3m/S3MBThread.h>

#include <cache/KxS3MBSCP.h>
#include <testdata/ContainerSummary.h>
#include <testdata/LinkCheck.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kCrs = "EPSG:4547";  // CGCS2000, 3-degree Gauss-Kruger zone at 114°E

// A set of `folders` tile folders with a root and one finer file each (depth 1, one child), so 2
// folders give 4 files. Vertices are offsets from position (438000, 4420000, 20) in kCrs.
testdata::OsgbTileSetOptions SmallSet(const std::string& folder, int folders)
{
    testdata::OsgbTileSetOptions options;
    options.folder = folder;
    options.folderCount = folders;
    options.depth = 1;
    options.childrenPerTile = 1;
    options.trianglesPerFile = 8;
    options.largeTile = false;
    options.textureSize = 4;
    options.tileSize = 40.0;
    options.position[0] = 438000.0;
    options.position[1] = 4420000.0;
    options.position[2] = 20.0;
    options.coordinateSystem = kCrs;
    return options;
}

// EXPECT rather than ASSERT, because ASSERT cannot be used in a function returning a value; on
// failure the test continues with whatever the set holds.
testdata::OsgbTileSet WriteSet(const testdata::OsgbTileSetOptions& options)
{
    testdata::OsgbTileSet set;
    std::string error;
    EXPECT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    return set;
}

// Path of a file relative to the input folder; this is also its path below the output folder, with
// the extension changed.
std::string Relative(const std::string& path, const std::string& folder)
{
    return fs::relative(path, folder).string();
}

// Reads in binary mode so byte comparisons see the file exactly as written.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every file below a folder with its bytes, by relative path.
std::map<std::string, std::string> FolderContent(const std::string& folder)
{
    // Keys are relative paths and values are file bytes, so comparing two maps checks both the
    // file names and the contents.
    std::map<std::string, std::string> content;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            content[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path());
    return content;
}

// Up to nine root files get one worker group each. Beyond that the table shows eight groups of the
// same size and a ninth taking the rest: 16 files give eight groups of 2 and an empty ninth, 17
// give a ninth of 1, 30 give eight groups of 3 (24) and a ninth of 6.
TEST(OsgbWorkerGroups, FollowTheNumberOfTileFolders)
{
    struct Case
    {
        int folders;
        std::vector<std::uint64_t> sizes;
    } cases[] = {
        {0, {}},
        {1, {1}},
        {8, {1, 1, 1, 1, 1, 1, 1, 1}},
        {9, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {16, {2, 2, 2, 2, 2, 2, 2, 2, 0}},
        {17, {2, 2, 2, 2, 2, 2, 2, 2, 1}},
        {30, {3, 3, 3, 3, 3, 3, 3, 3, 6}},
    };
    // Each fake root file sits in its own folder, numbered in order, so the groups can be checked
    // against the list order.
    for (const Case& c : cases) {
        NerqArray<NerqUnicodeString> files;
        for (int i = 0; i < c.folders; ++i) {
            NerqUnicodeString name;
            name.Format("/t/%d/%d.osgb", i, i);
            files.Add(name);
        }
        // Only the split is checked; none of the named files exists.
        const auto groups = SplitIntoWorkerGroups(files);
        std::vector<std::uint64_t> sizes;
        for (const auto& group : groups)
            sizes.push_back(group.GetSize());
        // The folder count is printed with a mismatch so the failing row can be found.
        EXPECT_EQ(sizes, c.sizes) << c.folders << " folders";
        // Consecutive shares, in list order, every file once.
        std::uint64_t next = 0;
        for (const auto& group : groups)
            for (std::uint64_t i = 0; i < group.GetSize(); ++i)
                EXPECT_EQ(group[i], files[next++]);
        // Together with the loop above this proves the groups are consecutive slices that cover
        // the list once, with no gaps or repeats.
        EXPECT_EQ(next, std::uint64_t(c.folders));
    }
}

// Parameterised by the number of tile folders, with counts chosen around the limits of the worker
// groups above.
class OsgbToS3MBFolders : public ::testing::TestWithParam<int>
{
};

// Each .osgb file becomes an .s3mb at the same relative path, each root also gets a .scvd beside
// it, and the profile names the root tiles. The whole tree must be reachable from the profile.
TEST_P(OsgbToS3MBFolders, WritesOneTilePerOsgbFileAndAProfileOfTheRootTiles)
{
    testdata::TempFolder temp;
    const testdata::OsgbTileSet set = WriteSet(SmallSet(temp.path + "/in", GetParam()));
    const std::string output = temp.path + "/out";

    S3MBTool tool;
    const ConversionResult result = tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()),
                                                           NerqUnicodeString(output.c_str()));
    ASSERT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());
    // One S3MB per source file plus TilesetS3M.scp.
    EXPECT_EQ(result.filesWritten, int(set.files.size()) + 1) << "the tiles and the profile";
    EXPECT_EQ(result.filesFailed, 0);
    EXPECT_EQ(result.profilePath, output + "/TilesetS3M.scp");

    // Each converted tile must open as an S3MB container, not merely exist.
    for (const std::string& file : set.files) {
        const std::string relative = Relative(file, temp.path + "/in");
        const fs::path tile = fs::path(output) / fs::path(relative).replace_extension(".s3mb");
        testdata::ContainerSummary summary;
        std::string error;
        EXPECT_TRUE(testdata::ReadContainerSummary(tile.string(), summary, error)) << relative << ": " << error;
    }
    for (const std::string& root : set.rootFiles) {
        const fs::path side = fs::path(output) / fs::path(Relative(root, temp.path + "/in")).replace_extension(".scvd");
        EXPECT_TRUE(fs::exists(side)) << side;
    }

    // A viewer starting at the profile reaches every tile through the links.
    const testdata::LinkReport links = testdata::CheckLinks(output, "TilesetS3M.scp");
    // Clean means no link leaves the output, dangles or goes unresolved, and no file is left
    // unreached.
    EXPECT_TRUE(links.Clean()) << links.Describe();
    // Every source file must be reached through links, not just written.
    EXPECT_EQ(links.ReachedWithExtension(".s3mb"), set.files.size());

    KxS3MBSCP profile;
    ASSERT_TRUE(profile.LoadFromJsonFile(NerqUnicodeString(result.profilePath.c_str())));
    // One profile entry per root file, each with a non-empty box and a file that exists.
    ASSERT_EQ(profile.GetTiles().size(), set.rootFiles.size());
    for (const KxS3MBSCP::Tile& tile : profile.GetTiles()) {
        EXPECT_FALSE(tile.box.IsEmpty()) << tile.url.ToStd();
        EXPECT_TRUE(fs::exists(fs::path(output) / tile.url.ToStd())) << tile.url.ToStd();
    }
    // The position has become longitude and latitude through the profile's system.
    const s3mtest::Geo origin = s3mtest::ProjInverse(kCrs, {{438000.0, 4420000.0, 20.0}}).front();
    // The profile position is compared with PROJ's inverse projection of the set's position to
    // 1e-9 degrees.
    EXPECT_NEAR(profile.GetPosition().x, origin.lon, 1e-9);
    EXPECT_NEAR(profile.GetPosition().y, origin.lat, 1e-9);
    // The extension defaults to an empty string if missing, so a missing key fails the comparison
    // instead of throwing.
    EXPECT_EQ(profile.GetExtension(u"s3m:FileType").value_or(u"").ToStd(), "OSGBFile");
}

INSTANTIATE_TEST_SUITE_P(FolderCounts, OsgbToS3MBFolders, ::testing::Values(1, 8, 9, 16, 17));

// Every converted vertex must lie within 1 cm of some source vertex after both are placed on the
// globe. Source points come from the .osgb scene and are made absolute with the set's position
// before inverse projection.
TEST(OsgbToS3MB, EveryVertexLandsWherePROJPutsItsSource)
{
    testdata::TempFolder temp;
    testdata::OsgbTileSetOptions options = SmallSet(temp.path + "/in", 2);
    // More triangles per file than the default, so more vertices are compared.
    options.trianglesPerFile = 32;
    const testdata::OsgbTileSet set = WriteSet(options);
    S3MBTool tool;
    const ConversionResult result =
        tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString((temp.path + "/out").c_str()));
    ASSERT_TRUE(result.ok);
    const s3mtest::Geo origin = s3mtest::ProjInverse(kCrs, {{438000.0, 4420000.0, 20.0}}).front();

    for (const std::string& file : set.files) {
        std::vector<std::array<double, 3>> source = s3mtest::SceneVertices(file);
        ASSERT_FALSE(source.empty()) << file;
        // Scene vertices are offsets from the set's position; adding it gives coordinates in kCrs
        // that PROJ can invert.
        for (auto& p : source) {
            p[0] += options.position[0];
            p[1] += options.position[1];
            p[2] += options.position[2];
        }
        const std::vector<s3mtest::Geo> expected = s3mtest::ProjInverse(kCrs, source);

        const fs::path tile = fs::path(temp.path + "/out") /
                              fs::path(Relative(file, temp.path + "/in")).replace_extension(".s3mb");
        testdata::ContainerSummary summary;
        std::string error;
        ASSERT_TRUE(testdata::ReadContainerSummary(tile.string(), summary, error)) << error;
        const auto converted = s3mtest::ModelVertices(summary);
        ASSERT_FALSE(converted.empty());
        // The worst of the nearest-vertex distances in a tile; a single misplaced vertex fails the
        // tile.
        double worst = 0;
        for (const auto& v : converted) {
            const s3mtest::Geo g = s3mtest::FromLocalFrame(origin, v[0], v[1], v[2]);
            double nearest = 1e300;
            for (const s3mtest::Geo& e : expected)
                nearest = std::min(nearest, s3mtest::Metres(g, e));
            worst = std::max(worst, nearest);
        }
        // The file name is printed so a failure points at the tile.
        EXPECT_LT(worst, 0.01) << file;
    }
}

// Links name the .s3mb files the conversion writes; a link to a file the
// producer never wrote is dropped, and one to a tile that could not be
// converted is the only one left unresolved, next to the failure reported.
TEST(OsgbToS3MB, LinksNameTheTilesWritten)
{
    // Two levels with two children each, and finer files named in links but never written. The
    // first pass must drop links to files that do not exist; the second damages one tile and
    // expects exactly one unresolved link, pointing to it.
    testdata::TempFolder temp;
    testdata::OsgbTileSetOptions options = SmallSet(temp.path + "/in", 2);
    options.depth = 2;
    options.childrenPerTile = 2;
    // Links named by the producer but with no file behind them.
    options.unwrittenFinerFiles = true;
    const testdata::OsgbTileSet set = WriteSet(options);
    // The last file listed is a finer tile, so a parent still links to it after it is damaged.
    const std::string damaged = set.files.back();
    // The damage is written just before the second pass, which therefore sees the same set with
    // one file replaced.
    for (const bool withDamage : {false, true}) {
        SCOPED_TRACE(withDamage ? "a damaged tile among good ones" : "every tile readable");
        if (withDamage)
            std::ofstream(damaged, std::ios::binary | std::ios::trunc) << "not a scene";
        // Each pass writes to its own folder, so the second does not inherit tiles from the first.
        const std::string output = temp.path + (withDamage ? "/damaged" : "/out");
        S3MBTool tool;
        const ConversionResult result =
            tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString(output.c_str()));
        // A single damaged file makes the whole conversion report failure while the other tiles
        // are converted.
        EXPECT_EQ(result.ok, !withDamage);
        EXPECT_EQ(result.filesFailed, withDamage ? 1 : 0);

        const testdata::LinkReport links = testdata::CheckLinks(output, "TilesetS3M.scp");
        EXPECT_TRUE(links.outside.empty() && links.unreached.empty() && links.broken.empty()) << links.Describe();
        // Every source tile must be reached as an .s3mb or otherwise accounted for; the expected
        // result is an empty list.
        EXPECT_EQ(testdata::SilentlyMissingTiles(temp.path + "/in", ".osgb", ".s3mb", links, result.failures),
                  std::vector<std::string>());
        // One tile fewer is reached when the damaged one is not written.
        EXPECT_EQ(links.ReachedWithExtension(".s3mb"), set.files.size() - (withDamage ? 1 : 0));
        if (withDamage) {
            const fs::path name = fs::path(Relative(damaged, temp.path + "/in")).replace_extension(".s3mb");
            ASSERT_EQ(links.unresolved.size(), 1u) << links.Describe();
            // The only unresolved link must end at the damaged tile's .s3mb name.
            EXPECT_NE(links.unresolved.front().find(" -> " + name.filename().string()), std::string::npos)
                << links.unresolved.front();
        } else {
            EXPECT_TRUE(links.unresolved.empty()) << links.Describe();
        }
    }
}

// Replaces only the first occurrence of `from`. ASSERT returns from this void helper without
// writing when the text is absent, and the failure is still recorded in the calling test.
void ReplaceInFile(const std::string& path, const std::string& from, const std::string& to)
{
    std::string text = ReadBytes(path);
    const size_t at = text.find(from);
    // The text that was searched for is printed on failure, so a profile that changed shape is
    // easy to spot.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(path, std::ios::trunc) << text;
}

// True as soon as any .s3mb is found anywhere below the folder.
bool HoldsS3mb(const std::string& folder)
{
    // A missing folder holds nothing; iterating it would throw instead.
    if (!fs::exists(folder))
        return false;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".s3mb")
            return true;
    return false;
}

// The profile's file names and coordinate system are outside input: they
// must neither send output elsewhere nor turn every tile into nothing, and
// every failure is counted with its reason.
TEST(OsgbToS3MB, RefusesWhatWouldGoWrongAndSaysWhy)
{
    // A change to a fresh set and what the conversion must do with it: the failure and write
    // counts, a reason in the first failure line (empty for a success), and a folder that must end
    // with no .s3mb.
    struct Case
    {
        const char* what;
        std::function<void(const testdata::OsgbTileSet&, const std::string&)> damage;
        int failed;            // files counted as failed
        int written;           // tiles and profile written
        const char* reason;    // in the first failure line
        const char* untouched; // folder below the temporary one that gets no tile
    };
    // Two folders of two files each: refusing one folder leaves 2 tiles and the profile (3
    // written); one bad tile leaves 3 tiles and the profile (4); a duplicated folder is converted
    // once (4 tiles and the profile, 5).
    const Case cases[] = {
        {"a coordinate system the projection does not know",
         [](const testdata::OsgbTileSet& set, const std::string&) { ReplaceInFile(set.profilePath, kCrs, "EPSG:999999"); },
         0, 0, "coordinate system", "out"},
        {"a file name that leaves the profile's folder",
         [](const testdata::OsgbTileSet& set, const std::string& temp) {
             fs::create_directories(temp + "/in/elsewhere");
             fs::copy_file(set.rootFiles[0], temp + "/in/elsewhere/x.osgb");
             // The name leads lexically from the input folder to temp/elsewhere/x.osgb. A copy
             // exists there and one at in/elsewhere, so whichever way the name is read, a file
             // exists and only the rule against leaving the folder refuses it.
             ReplaceInFile(set.profilePath, Relative(set.rootFiles[0], temp + "/in"), "../in/elsewhere/../../elsewhere/x.osgb");
             fs::create_directories(temp + "/elsewhere");
             // Written after the profile is edited, this copy makes the target outside the set
             // real.
             fs::copy_file(set.rootFiles[0], temp + "/elsewhere/x.osgb");
         },
         1, 3, "outside the output folder", "elsewhere"},
        {"an absolute file name",
         [](const testdata::OsgbTileSet& set, const std::string& temp) {
             fs::create_directories(temp + "/abs");
             fs::copy_file(set.rootFiles[0], temp + "/abs/y.osgb");
             // An absolute path to a real copy of a root file; only its being outside the folder
             // refuses it.
             ReplaceInFile(set.profilePath, Relative(set.rootFiles[0], temp + "/in"), temp + "/abs/y.osgb");
         },
         1, 3, "outside the output folder", "abs"},
        {"a tile file that is not a scene",
         [](const testdata::OsgbTileSet& set, const std::string&) {
             // files[1] is the finer tile of the first folder, named in the expected reason, so
             // its root and the other folder still convert.
             std::ofstream(set.files[1], std::ios::binary | std::ios::trunc) << "not a scene";
         },
         1, 4, "Tile_+000_+000_L17_0.osgb", ""},
        {"a folder listed twice",
         [](const testdata::OsgbTileSet& set, const std::string& temp) {
             const std::string name = Relative(set.rootFiles[0], temp + "/in");
             // The first root file is named a second time inside the file list; this must not
             // convert or count it twice.
             ReplaceInFile(set.profilePath, "</qrl:OSGFiles>", "<qrl:FileName>" + name + "</qrl:FileName></qrl:OSGFiles>");
         },
         0, 5, "", ""},
    };
    // Each case gets a fresh temporary folder and set, so the damage of one case never reaches the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testdata::TempFolder temp;
        const testdata::OsgbTileSet set = WriteSet(SmallSet(temp.path + "/in", 2));
        c.damage(set, temp.path);
        S3MBTool tool;
        const ConversionResult result = tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()),
                                                               NerqUnicodeString((temp.path + "/out").c_str()));
        // Only the case with an empty reason is expected to succeed.
        EXPECT_EQ(result.ok, c.reason[0] == 0);
        EXPECT_EQ(result.filesFailed, c.failed);
        EXPECT_EQ(result.filesWritten, c.written);
        if (c.reason[0]) {
            ASSERT_FALSE(result.failures.empty());
            EXPECT_NE(result.failures.front().find(c.reason), std::string::npos) << result.failures.front();
        }
        // An empty name means no folder is checked for stray tiles.
        if (c.untouched[0])
            EXPECT_FALSE(HoldsS3mb(temp.path + "/" + c.untouched));
    }
}

// An empty file list, unclosed XML, a document without the file list, and a path that does not
// exist. Each must fail with a reason, give no profile path, and write no profile named after the
// input's stem with "S3M.scp".
TEST(OsgbToS3MB, ProfilesThatNameNoTileAreRefused)
{
    testdata::TempFolder temp;
    // The list element exists but is empty, so the profile parses and still names no tile.
    std::ofstream(temp.path + "/empty.scp") << "<DravelinCache><qrl:OSGFiles/></DravelinCache>";
    std::ofstream(temp.path + "/broken.scp") << "<DravelinCache><qrl:OSGFiles>";
    // A valid root element without the file list, in a file that does not end in .scp.
    std::ofstream(temp.path + "/tiles.xml") << "<DravelinCache/>";
    // missing.scp is never created, so it tests a profile that cannot be opened.
    for (const char* name : {"empty.scp", "broken.scp", "tiles.xml", "missing.scp"}) {
        S3MBTool tool;
        const ConversionResult result = tool.ConvertOSGBToS3MB(NerqUnicodeString((temp.path + "/" + name).c_str()),
                                                               NerqUnicodeString((temp.path + "/out").c_str()));
        EXPECT_FALSE(result.ok) << name;
        EXPECT_FALSE(result.failures.empty()) << name;
        EXPECT_TRUE(result.profilePath.empty()) << name;
        // The profile the conversion would write is named after the input's stem, such as
        // emptyS3M.scp.
        EXPECT_FALSE(fs::exists(temp.path + "/out/" + fs::path(name).stem().string() + "S3M.scp")) << name;
    }
}

// Only finished folders are named: a cancelled conversion leaves a profile
// that a viewer can open without meeting missing tiles.
TEST(OsgbToS3MB, AProfileNamesOnlyFinishedFolders)
{
    // Writes a profile directly from three folder records and reads it back. Only the record with
    // both flags set, A, may be named, and its box around the position must give bounds on both
    // sides of 116.3 degrees longitude.
    testdata::TempFolder temp;
    KxBoundingBox box(KxVector3d(-1, -2, -3), KxVector3d(4, 5, 6));
    std::map<NerqUnicodeString, S3MBWorkShared::TileFolder> folders;
    // A box of offsets around the position, from -1 to 4 east, so the bounds below must lie on
    // both sides of the position.
    folders[u"Data/A/A.s3mb"] = {box, true, true};
    folders[u"Data/B/B.s3mb"] = {box, true, false};
    folders[u"Data/C/C.s3mb"] = {KxBoundingBox(), false, false};
    KxS3MBSCP writer;
    const NerqUnicodeString path((temp.path + "/p.scp").c_str());
    // The position is given as longitude, latitude and height.
    ASSERT_TRUE(WriteOSGBS3MBProfile(writer, NerqPoint3D(116.3, 39.9, 10), folders, path));
    KxS3MBSCP read;
    ASSERT_TRUE(read.LoadFromJsonFile(path));
    // B and C, whose records lack a set flag, must not appear.
    ASSERT_EQ(read.GetTiles().size(), 1u);
    EXPECT_EQ(read.GetTiles()[0].url.ToStd(), "Data/A/A.s3mb");
    ASSERT_TRUE(read.GetGeoBounds());
    EXPECT_LT(read.GetGeoBounds()->left, 116.3);
    EXPECT_GT(read.GetGeoBounds()->right, 116.3);
}

// A Cancel that comes before any tile folder is finished leaves no profile:
// one naming no folder would load as an empty layer, as if all had gone well.
TEST(OsgbToS3MB, CancelledBeforeAnyFolderIsFinishedWritesNoProfile)
{
    // The cancel condition is true from the start, so no folder can finish. The conversion must
    // report cancellation rather than success, and no .scp file may appear anywhere in the output.
    testdata::TempFolder temp;
    const testdata::OsgbTileSet set = WriteSet(SmallSet(temp.path + "/in", 3));
    const std::string output = temp.path + "/out";
    S3MBTool tool;
    // CancelWhen is constructed on the tool, with a condition that always holds, before the
    // conversion starts.
    const CancelWhen cancel(tool, [] { return true; });
    const ConversionResult result = tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()),
                                                           NerqUnicodeString(output.c_str()));
    ASSERT_TRUE(cancel.Pressed());
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.ok);
    // An empty profile path tells the caller no profile was written.
    EXPECT_TRUE(result.profilePath.empty()) << result.profilePath;
    for (const auto& entry : fs::recursive_directory_iterator(output))
        EXPECT_NE(entry.path().extension(), ".scp") << entry.path();
}

// Runs one worker on one folder twice, with the shared cancel flag set before it starts and unset.
// Cancelled, it writes nothing and leaves its folder unfinished; otherwise it writes every file
// and marks the folder finished.
TEST(S3MBThread, ACancelledWorkerWritesNothingAndFinishesNoFolder)
{
    testdata::TempFolder temp;
    const testdata::OsgbTileSet set = WriteSet(SmallSet(temp.path + "/in", 1));
    // The set is written once; each pass uses its own output folder, so the passes do not see each
    // other's files.
    for (const bool cancelled : {false, true}) {
        std::atomic<bool> cancel{cancelled};
        // The flag is passed by address, so the worker reads the value set before it starts.
        S3MBWorkShared shared(&cancel);
        S3MBThread worker;
        worker.mProfilePath = NerqUnicodeString(set.profilePath.c_str());
        worker.mOutputFolder = NerqUnicodeString((temp.path + (cancelled ? "/cancelled/" : "/done/")).c_str());
        worker.mRootFiles.Add(NerqUnicodeString(set.rootFiles[0].c_str()));
        worker.mShared = &shared;
        // wait() blocks until the thread ends, so the counts and folder records read next are
        // final.
        ASSERT_TRUE(worker.start(0));
        worker.wait();
        ConversionResult counts;
        shared.AddTo(counts);
        EXPECT_EQ(counts.filesWritten, cancelled ? 0 : int(set.files.size()));
        // The folder is recorded even when cancelled, so the profile writer can tell it was not
        // finished.
        const auto folders = shared.TileFolders();
        ASSERT_EQ(folders.size(), 1u);
        // The unfinished flag is what keeps a cancelled folder out of the profile, as shown in
        // AProfileNamesOnlyFinishedFolders.
        EXPECT_EQ(folders.begin()->second.finished, !cancelled);
        EXPECT_EQ(HoldsS3mb(temp.path + (cancelled ? "/cancelled" : "/done")), !cancelled);
    }
}

// Numbers in profiles and tiles never follow the process locale.
TEST(OsgbToS3MB, ACommaDecimalLocaleChangesNoByte)
{
    // Same check as for OBJ, comparing whole output trees, so .scvd side files and nested tile
    // folders are covered too.
    testdata::TempFolder temp;
    const testdata::OsgbTileSet set = WriteSet(SmallSet(temp.path + "/in", 2));
    S3MBTool first;
    ASSERT_TRUE(first.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()),
                                        NerqUnicodeString((temp.path + "/c").c_str())).ok);
    // FAIL returns at once, so the locale is never left changed on this path.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        FAIL() << "locale de_DE.UTF-8 is not installed (scripts/prepare-test-env.sh generates it)";
    S3MBTool second;
    const bool ok = second.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()),
                                             NerqUnicodeString((temp.path + "/de").c_str())).ok;
    // The locale is reset before any ASSERT can leave the test.
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(ok);
    // Comparing the maps checks both the set of relative paths and every byte.
    EXPECT_EQ(FolderContent(temp.path + "/c"), FolderContent(temp.path + "/de"));
}

// A worker that cannot start converts none of its folders: each is a failure
// named in the result, the other workers convert theirs, the profile names
// only the folders converted, and nothing waits for the worker that never ran.
TEST(OsgbToS3MB, AWorkerThatCannotStartFailsItsFolders)
{
    // Three folders with two files each, one worker per folder. The start hook refuses the second
    // worker, so its folder is one failure named by its root file, and it gets no output folder.
    // The other four tiles are still reachable from a clean profile.
    testdata::TempFolder temp;
    const testdata::OsgbTileSet set = WriteSet(SmallSet(temp.path + "/in", 3));
    const std::string output = temp.path + "/out";
    // The second of three workers (one folder each) cannot start.
    static int started;
    // The counter is static so the capture-free lambda can use it; it is reset in case the test
    // runs again in the same process.
    started = 0;
    // Short-circuit: for the second call the real thread start is never attempted; every other
    // call starts the worker normally.
    StartS3mbWorker = [](S3MBThread& worker) { return ++started != 2 && StartS3mbWorkerThread(worker); };
    S3MBTool tool;
    const ConversionResult result =
        tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString(output.c_str()));
    // The hook is restored before any ASSERT, so later tests start their workers normally.
    StartS3mbWorker = StartS3mbWorkerThread;

    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.cancelled);
    // The unstarted worker's folder counts as one failure, not one per file inside it.
    EXPECT_EQ(result.filesFailed, 1);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_NE(result.failures[0].find(fs::path(set.rootFiles[1]).filename().string() +
                                      ": its tile folder was not converted: its worker could not start"),
              std::string::npos)
        << result.failures[0];
    // The refused folder gets no folder in the output at all.
    EXPECT_FALSE(fs::exists(fs::path(output) / Relative(fs::path(set.rootFiles[1]).parent_path().string(),
                                                         temp.path + "/in")));
    const testdata::LinkReport links = testdata::CheckLinks(output, "TilesetS3M.scp");
    EXPECT_TRUE(links.Clean()) << links.Describe();
    // Six files in three folders, two of which convert: 6 * 2 / 3 = 4 tiles reached.
    EXPECT_EQ(links.ReachedWithExtension(".s3mb"), set.files.size() * 2 / 3);
}

} // namespace
