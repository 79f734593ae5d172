// Tilesets into S3M/S3MB files: which files are written, what their levels
// hold and link to, where equal names go, points, profiles and hostile input.
#include "CancelWhen.h"
#include "GLTFRoadSupport.h"
#include "OutputChecks.h"
#include "TilesetFixtures.h"

#include <s3m/S3MBTool.h>
#include <s3m/TilesetProfiles.h>

#include <testdata/AnsweredFifo.h>
#include <testdata/ContainerSummary.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>

namespace {

using namespace outputchecks;
using tilesetfixture::Children;
using tilesetfixture::Tile;
using tilesetfixture::Tileset;
using tilesetfixture::WriteFile;

// Each test gets its own temporary folder; tileset text and tiles go under in/ and results under
// out/, so output checks never see the inputs.
class TilesetConversionTest : public ::testing::Test
{
protected:
    testdata::TempFolder temp;
    std::string In(const std::string& name) const { return temp.path + "/in/" + name; }
    // With no name this yields the output folder with a trailing slash. That is the form handed to
    // the converter, and the form the hostile-input test matches prefixes against.
    std::string Out(const std::string& name = std::string()) const { return temp.path + "/out/" + name; }

    // Writes the text as in/tileset.json and then converts it. Version 1 takes the S3MB-only road,
    // where toS3M plays no part. Any other version takes the general road, where toS3M picks S3M
    // files over S3MB files.
    ConversionResult Convert(const std::string& tileset, bool toS3M = false, int version = 2)
    {
        WriteFile(In("tileset.json"), tileset);
        S3MBTool tool;
        return version == 1 ? tool.ConvertTilesetV1ToS3MB(U(In("tileset.json")), U(Out()), NerqPoint3D(), false)
                            : tool.ConvertTilesetToS3M(U(In("tileset.json")), U(Out()), NerqPoint3D(), false, toS3M);
    }
    // A container that cannot be read fails the test without stopping it. The summary is returned
    // as filled, so later checks still run and report.
    testdata::ContainerSummary Summary(const std::string& name) const
    {
        testdata::ContainerSummary summary;
        std::string error;
        EXPECT_TRUE(testdata::ReadContainerSummary(Out(name), summary, error)) << name << ": " << error;
        return summary;
    }
    // Joins the failure lines, one per line, so a test can search them for a file name and print
    // them all when a check fails.
    static std::string Lines(const ConversionResult& r)
    {
        std::string all;
        for (const std::string& line : r.failures)
            all += line + "\n";
        return all;
    }
};

// Number of patches in the first level, or 0 when the container has no levels.
std::size_t LevelPatches(const testdata::ContainerSummary& s)
{
    return s.levels.empty() ? 0 : s.levels[0].patches.size();
}

// REPLACE expects 2 patches, the two children only. ADD expects 3: the root's own tile plus both
// children. In both cases one file is written, because the children are leaves.
TEST_F(TilesetConversionTest, ReplaceShowsTheChildrenAndAddTheTileToo)
{
    for (const char* b : {"a.b3dm", "b.b3dm", "r.b3dm"})
        WriteFile(In(b), tilesetfixture::TriangleB3dm());
    struct Case { const char* refine; std::size_t patches; };
    for (const Case& c : {Case{"REPLACE", 2}, Case{"ADD", 3}}) {
        // Clears the previous case's output so its files and profile cannot satisfy this case's
        // checks.
        std::filesystem::remove_all(Out());
        const ConversionResult r = Convert(Tileset(Tile("r.b3dm", std::string("\"refine\":\"") + c.refine + "\"," +
                                                                      Children({Tile("a.b3dm"), Tile("b.b3dm")}))));
        EXPECT_TRUE(r.ok) << Lines(r);
        EXPECT_EQ(r.filesWritten, 1);
        const testdata::ContainerSummary s = Summary("r.s3mb");
        EXPECT_EQ(LevelPatches(s), c.patches) << c.refine;
        // Leaves live in their parent's file: no patch links to a file of theirs.
        for (const auto& patch : s.patches)
            EXPECT_TRUE(patch.geodes > 0 || patch.file.empty()) << patch.file;
        EXPECT_FALSE(std::filesystem::exists(Out("a.s3mb")));
        EXPECT_EQ(CheckLinks(r.profilePath).size(), 1u);
    }
}

// c has a child, so it gets a file of its own, kept in its sub-folder. The leaves g and h are
// folded into their parents' files. That makes 2 files: r.s3mb and c/c.s3mb.
TEST_F(TilesetConversionTest, ParentsLinkToTheFilesOfTheirChildren)
{
    for (const char* b : {"r.b3dm", "c/c.b3dm", "c/g.b3dm", "h.b3dm"})
        WriteFile(In(b), tilesetfixture::TriangleB3dm());
    const ConversionResult r =
        Convert(Tileset(Tile("r.b3dm", Children({Tile("c/c.b3dm", Children({Tile("c/g.b3dm")})), Tile("h.b3dm")}))));
    EXPECT_TRUE(r.ok) << Lines(r);
    EXPECT_EQ(r.filesWritten, 2);
    const std::vector<std::string> files = CheckLinks(r.profilePath);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(std::count(files.begin(), files.end(), Out("c/c.s3mb")));
    bool linked = false;
    for (const auto& patch : Summary("r.s3mb").patches)
        linked = linked || patch.file == "c/c.s3mb";
    EXPECT_TRUE(linked);
}

// Two tiles named t.b3dm in different folders must not overwrite each other. The x offsets 0 and
// 100 show which content reached which file. a/t.b3dm is named twice but written once, so the file
// count is 2.
TEST_F(TilesetConversionTest, EqualNamesInDifferentFoldersAndContentNamedTwice)
{
    WriteFile(In("a/t.b3dm"), tilesetfixture::TriangleB3dm(0));
    WriteFile(In("b/t.b3dm"), tilesetfixture::TriangleB3dm(100));
    const ConversionResult r =
        Convert(Tileset(Tile("", Children({Tile("a/t.b3dm"), Tile("b/t.b3dm"), Tile("a/t.b3dm")}))));
    EXPECT_TRUE(r.ok) << Lines(r);
    EXPECT_EQ(r.filesWritten, 2);
    EXPECT_EQ(ReadModel(Out("a/t.s3mb")).positions.at(0).x, 0.0);
    EXPECT_EQ(ReadModel(Out("b/t.s3mb")).positions.at(0).x, 100.0);
    EXPECT_EQ(CheckLinks(r.profilePath).size(), 2u);
}

// The S3M road writes the XML profile. Its file list follows the tileset's child order.
TEST_F(TilesetConversionTest, S3MOutputWritesS3MFilesAndTheXmlProfile)
{
    WriteFile(In("a.b3dm"), tilesetfixture::TriangleB3dm());
    WriteFile(In("b.b3dm"), tilesetfixture::TriangleB3dm());
    const ConversionResult r = Convert(Tileset(Tile("", Children({Tile("a.b3dm"), Tile("b.b3dm")}))), true);
    EXPECT_TRUE(r.ok) << Lines(r);
    EXPECT_EQ(r.profilePath, Out("tilesetS3M.scp"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(r.profilePath.c_str()));
    std::vector<std::string> names;
    for (pugi::xml_node f : doc.child("DravelinCache").child("qrl:OSGFiles").children("qrl:Files"))
        names.push_back(f.child("qrl:FileName").text().get());
    EXPECT_EQ(names, (std::vector<std::string>{"a.s3m", "b.s3m"}));
    EXPECT_EQ(CheckLinks(r.profilePath).size(), 2u);
    // Only the container check inside Summary matters here: the S3M file must be readable.
    Summary("b.s3m");
}

// gone.b3dm does not exist. old.b3dm wraps a glTF 1.0 body, which the version 2 road refuses. Both
// count as failures and are named, while ok.b3dm is still written and is the only file the profile
// links.
TEST_F(TilesetConversionTest, MissingAndForeignContentIsCountedAndNamed)
{
    WriteFile(In("ok.b3dm"), tilesetfixture::TriangleB3dm());
    WriteFile(In("old.b3dm"), testdata::WrapB3dm(testdata::WrapGlb1("{}", {})));
    const ConversionResult r =
        Convert(Tileset(Tile("", Children({Tile("ok.b3dm"), Tile("gone.b3dm"), Tile("old.b3dm")}))));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.filesWritten, 1);
    EXPECT_EQ(r.filesFailed, 2) << Lines(r);
    EXPECT_NE(Lines(r).find("gone.b3dm"), std::string::npos);
    EXPECT_NE(Lines(r).find("old.b3dm"), std::string::npos);
    EXPECT_EQ(CheckLinks(r.profilePath).size(), 1u);
}

// Content that is no regular file among good tiles: named pipes, whose opening
// would wait for a writer for ever, and a folder. Each is named and never
// opened; the good tiles are converted.
TEST_F(TilesetConversionTest, ContentThatIsNoRegularFileIsNamedUnopened)
{
    WriteFile(In("ok.b3dm"), tilesetfixture::TriangleB3dm());
    WriteFile(In("points.pnts"), tilesetfixture::LinePnts(3));
    std::filesystem::create_directories(In("folder.b3dm"));
    // At the end, each pipe is asked whether it was made and whether it was ever opened.
    const testdata::AnsweredFifo pipes[] = {testdata::AnsweredFifo(In("pipe.b3dm")),
                                            testdata::AnsweredFifo(In("pipe.pnts")),
                                            testdata::AnsweredFifo(In("pipe.json"))};
    const ConversionResult r = Convert(Tileset(Tile("", Children({Tile("ok.b3dm"), Tile("pipe.b3dm"), Tile("points.pnts"),
                                                                  Tile("pipe.pnts"), Tile("pipe.json"),
                                                                  Tile("folder.b3dm")}))));
    EXPECT_FALSE(r.ok);
    for (const char* name : {"pipe.b3dm: is no regular file", "pipe.pnts: is no regular file",
                             "pipe.json: is no regular file", "folder.b3dm: is no regular file"})
        EXPECT_NE(Lines(r).find(name), std::string::npos) << name << "\n" << Lines(r);
    // 3 positions: the triangle's three corners in one case, LinePnts(3)'s three points in the
    // other.
    EXPECT_EQ(ReadModel(Out("ok.s3mb")).positions.size(), 3u);
    EXPECT_EQ(ReadModel(Out("points.s3mb")).positions.size(), 3u);
    for (const testdata::AnsweredFifo& pipe : pipes) {
        EXPECT_TRUE(pipe.Made());
        EXPECT_FALSE(pipe.Opened());
    }
}

// With ADD, all points go into p.s3mb: 4 + 5 + 6 = 15.
TEST_F(TilesetConversionTest, PointsOfATileAndItsChildren)
{
    WriteFile(In("p.pnts"), tilesetfixture::LinePnts(4));
    WriteFile(In("q.pnts"), tilesetfixture::LinePnts(5, "[1000,0,0]"));
    WriteFile(In("s.pnts"), tilesetfixture::LinePnts(6));
    const ConversionResult r = Convert(
        Tileset(Tile("p.pnts", "\"refine\":\"ADD\"," + Children({Tile("q.pnts"), Tile("s.pnts")}))));
    EXPECT_TRUE(r.ok) << Lines(r);
    const Model model = ReadModel(Out("p.s3mb"));
    ASSERT_EQ(model.positions.size(), 15u);
    ASSERT_EQ(model.colors.size(), 15u);
    // Every point once, with its colour; q's are moved by its RTC centre.
    int moved = 0;
    for (std::size_t i = 0; i < model.positions.size(); ++i) {
        // The RTC centre [1000,0,0] moves q's points to x = 1000..1004. Taking x modulo 1000
        // recovers the index i that set each colour. For example, x = 1002 gives k = 2, so the
        // colour is 2 | 4<<8 | 6<<16 with alpha 0xFF on top.
        const int k = static_cast<int>(model.positions[i].x) % 1000;
        moved += model.positions[i].x >= 1000 ? 1 : 0;
        EXPECT_EQ(model.colors[i], unsigned(k | (2 * k) << 8 | (3 * k) << 16 | 0xFF000000u)) << i;
    }
    // Only q's 5 points reach x >= 1000.
    EXPECT_EQ(moved, 5);
    const std::string profile = r.profilePath;
    EXPECT_EQ(CheckLinks(profile).size(), 1u);
}

// Unlike same-kind leaves, the pnts child is not folded into its b3dm parent's file. Each tile is
// written to a file of its own, so 2 files are written.
TEST_F(TilesetConversionTest, MixedKindsAreConvertedTileByTile)
{
    WriteFile(In("m.b3dm"), tilesetfixture::TriangleB3dm());
    WriteFile(In("p.pnts"), tilesetfixture::LinePnts(3));
    const ConversionResult r = Convert(Tileset(Tile("m.b3dm", Children({Tile("p.pnts")}))));
    EXPECT_TRUE(r.ok) << Lines(r);
    EXPECT_EQ(r.filesWritten, 2);
    EXPECT_EQ(ReadModel(Out("p.s3mb")).positions.size(), 3u);
    EXPECT_EQ(ReadModel(Out("m.s3mb")).positions.size(), 3u);
    EXPECT_EQ(CheckLinks(r.profilePath).size(), 2u);
}

// The version 1 road takes a glTF 2.0 tile here. It must fail that one tile and say glTF in the
// reason.
TEST_F(TilesetConversionTest, GltfTwoTilesOnTheGltfOneRoadAreRefusedWithAReason)
{
    WriteFile(In("a.b3dm"), tilesetfixture::TriangleB3dm());
    const ConversionResult r = Convert(Tileset(Tile("a.b3dm")), false, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.filesFailed, 1);
    EXPECT_NE(Lines(r).find("glTF"), std::string::npos) << Lines(r);
}

// Every road from a tileset of nested tiles in sub-folders and a nested
// tileset: the profile reaches every file written through the links, each
// with the road's extension.
TEST_F(TilesetConversionTest, EveryRoadLinksEveryFileItWrites)
{
    // Centre handed to the glTF 1.0 tile builder.
    const double centre[3] = {-2177000.0, 4388000.0, 4070000.0};
    struct Case
    {
        const char* road;
        int version;
        bool toS3M;
        testdata::Bytes tile;
        std::string input;      // extension of the tiles
        const char* extension;  // of the files written
    };
    const Case cases[] = {
        {"glTF 2.0 into S3MB", 2, false, tilesetfixture::TriangleB3dm(), ".b3dm", ".s3mb"},
        {"glTF 2.0 into S3M", 2, true, tilesetfixture::TriangleB3dm(), ".b3dm", ".s3m"},
        {"glTF 1.0 into S3MB", 1, false, testdata::MakeGltf1B3dm(gltfroad::Png(1, 1), centre), ".b3dm", ".s3mb"},
        {"points into S3MB", 2, false, tilesetfixture::LinePnts(4), ".pnts", ".s3mb"},
        {"points into S3M", 2, true, tilesetfixture::LinePnts(4), ".pnts", ".s3m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        // Clears the whole temp folder, not just out/, so tiles of another input extension and
        // outputs of earlier roads are gone.
        std::filesystem::remove_all(temp.path);
        // Appends the case's input extension to a stem, with optional extra tile members.
        auto tile = [&](const std::string& stem, const std::string& more = std::string()) {
            return Tile(stem + c.input, more);
        };
        for (const char* stem : {"r", "c/c", "c/g", "c/d/k", "h", "n/m", "n/q"})
            WriteFile(In(stem + c.input), c.tile);
        // A nested tileset in n/ holds m with child q. The root tileset names it as plain content.
        WriteFile(In("n/tileset.json"), Tileset(tile("m", Children({tile("q")}))));
        const ConversionResult r = Convert(
            Tileset(tile("r", Children({tile("c/c", Children({tile("c/g", Children({tile("c/d/k")}))})), tile("h"),
                                        Tile("n/tileset.json")}))),
            c.toS3M, c.version);
        EXPECT_TRUE(r.ok) << Lines(r);
        const std::vector<std::string> files = CheckLinks(r.profilePath);
        // Files reachable through the links must match the count written. Any file written but
        // unreachable, or linked but missing, changes one side.
        EXPECT_EQ(files.size(), std::size_t(r.filesWritten)) << Lines(r);
        EXPECT_GE(files.size(), 3u);
        for (const std::string& file : files)
            EXPECT_EQ(std::filesystem::path(file).extension(), c.extension) << file;
    }
}

// A profile that cannot be saved (a folder stands where it goes) leaves tiles
// no viewer can open: the conversion has failed, whatever it wrote.
TEST_F(TilesetConversionTest, AProfileThatCannotBeSavedFailsTheConversion)
{
    WriteFile(In("a.b3dm"), tilesetfixture::TriangleB3dm());
    WriteFile(In("b.b3dm"), tilesetfixture::TriangleB3dm());
    for (const bool toS3M : {false, true}) {
        const std::string profile = toS3M ? kTilesetS3MProfileName : kTilesetS3MBProfileName;
        SCOPED_TRACE(profile);
        std::filesystem::remove_all(Out());
        // A folder at the profile's own path makes the save fail, while the tiles can still be
        // written.
        std::filesystem::create_directories(Out(profile));
        const ConversionResult r = Convert(Tileset(Tile("", Children({Tile("a.b3dm"), Tile("b.b3dm")}))), toS3M);
        EXPECT_FALSE(r.ok);
        // Both tiles are written, yet ok is false and no profile path is reported.
        EXPECT_EQ(r.filesWritten, 2);
        EXPECT_TRUE(r.profilePath.empty()) << r.profilePath;
        EXPECT_NE(Lines(r).find(profile), std::string::npos) << Lines(r);
    }
}

// A Cancel pressed once the first tile is written stops the conversion there:
// the tiles after it are not written, and the profile names only tiles that exist.
TEST_F(TilesetConversionTest, CancelMidConversionStopsAtTheNextTile)
{
    std::vector<std::string> tiles;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        WriteFile(In(std::string(name) + ".b3dm"), tilesetfixture::TriangleB3dm());
        tiles.push_back(Tile(std::string(name) + ".b3dm"));
    }
    WriteFile(In("tileset.json"), Tileset(Tile("", Children(tiles))));
    S3MBTool tool;
    // The condition reads the tool's running result, so Cancel fires once the first tile is
    // counted.
    const CancelWhen cancel(tool, [&] { return tool.mResult.filesWritten >= 1; });
    const ConversionResult r = tool.ConvertTilesetToS3M(U(In("tileset.json")), U(Out()), NerqPoint3D(), false, false);
    ASSERT_TRUE(cancel.Pressed());
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.ok);
    int written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Out()))
        written += entry.path().extension() == ".s3mb";
    EXPECT_GE(written, 1);
    EXPECT_LT(written, static_cast<int>(tiles.size()));
    EXPECT_EQ(written, r.filesWritten);
    // A cancelled run may leave no profile. When one exists, it must link exactly the files
    // written.
    if (!r.profilePath.empty())
        EXPECT_EQ(CheckLinks(r.profilePath).size(), std::size_t(written));
}

// Sorted so the before and after listings compare regardless of the order the directory walk
// returns them in.
std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(TilesetConversionTest, HostileTilesetsWriteNothingOutsideTheOutputFolder)
{
    WriteFile(In("ok.b3dm"), tilesetfixture::TriangleB3dm());
    // up.b3dm really exists outside in/, so refusing it can only be about its location, not a
    // missing file.
    WriteFile(temp.path + "/up.b3dm", tilesetfixture::TriangleB3dm());
    // loop.json names tileset.json, the tileset that names loop.json: a cycle.
    WriteFile(In("loop.json"), Tileset(Tile("", Children({Tile("tileset.json")}))));
    // Created empty so the listing taken before conversion already holds this name. Convert then
    // rewrites it with the real tileset.
    WriteFile(In("tileset.json"), "");
    const std::vector<std::string> before = Listing(temp.path);
    const ConversionResult r = Convert(Tileset(Tile(
        "", Children({Tile("ok.b3dm"), Tile("../up.b3dm"), Tile(temp.path + "/up.b3dm"), Tile("loop.json")}))));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(Lines(r).find("outside"), std::string::npos) << Lines(r);
    EXPECT_NE(Lines(r).find("cycle"), std::string::npos) << Lines(r);
    std::vector<std::string> after = Listing(temp.path);
    // Drops everything under out/ and the out folder entry itself, which matches once a slash is
    // appended. What remains must equal the listing from before.
    after.erase(std::remove_if(after.begin(), after.end(),
                               [&](const std::string& p) { return p.rfind(Out(), 0) == 0 || p + "/" == Out(); }),
                after.end());
    EXPECT_EQ(after, before);
    // Only the good tile and the S3MB profile appear in out/.
    EXPECT_EQ(Listing(Out()), (std::vector<std::string>{Out("ok.s3mb"), Out("tilesetS3MB.scp")}));
}

} // namespace
