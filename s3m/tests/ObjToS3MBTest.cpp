// The Altizure OBJ road: its metadata, the quadtree of S3MB tiles with their
// links, where the vertices land, and the profile.
#include "ObjSetSupport.h"
#include "S3MTestSupport.h"

#include <s3m/ObjToS3MB.h>

#include <cache/KxS3MBSCP.h>
#include <testdata/ContainerSummary.h>
#include <testdata/LinkCheck.h>
#include <testdata/ObjTileSet.h>
#include <testdata/TempFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// One expectation for a metadata text: whether ReadMetadata accepts it, the EPSG code, tiles per
// side and levels it should yield, and a substring the first failure must contain when refused.
struct MetadataCase
{
    const char* json;
    bool ok;
    int epsg;
    unsigned tilesPerSide, levels;
    const char* reason;
};

// Builds the "utm_zone" member with the band and zone pasted in verbatim, so a caller passes its
// own quotes; this lets a case give a number as the band (7) or a string as the zone ("50").
std::string Zone(const char* band, const char* zone)
{
    return std::string("\"utm_zone\": {\"latitude_zone\": ") + band + ", \"longitude_zone\": " + zone + "}, ";
}

// Its fourth column is the origin every accepted case must yield (500000.5, 4400000, 30.25); it
// ends in ", " so a case can append the next member.
const std::string kTransform =
    "\"model_transform\": [[1, 0, 0, 500000.5], [0, 1, 0, 4400000], [0, 0, 1, 30.25], [0, 0, 0, 1]], ";

// Each case writes its JSON to the same model.json, truncating the last one, then calls
// ReadMetadata directly. It checks the EPSG code, the tiles per side and the levels it reads,
// which follow log2 of the side (8 gives 3, 1 gives 0, 1024 gives 10). A refusal must put its
// reason in the first failure line, make Convert return false and leave the output folder
// uncreated.
TEST(ObjMetadata, ReadsWhatItCanUseAndRefusesTheRestWithAReason)
{
    // Two equal values; the cases below also accept a single value such as [1] or [1024].
    const std::string tile = "\"tile\": [8, 8]";
    // Accepted bands map by the table to 326xx for north bands (R, X) and 327xx for south ones (M,
    // C); case does not matter ("r"). Bands such as "I" or "NR" are still accepted but give -1.
    // Zones must lie in 1..60, and tile sides must be positive powers of two no larger than 1024
    // (2048 is refused).
    const std::vector<std::pair<std::string, MetadataCase>> cases = {
        {"{" + Zone("\"R\"", "50") + kTransform + tile + "}", {"", true, 32650, 8, 3, ""}},
        {"{" + Zone("\"r\"", "50") + kTransform + tile + "}", {"", true, 32650, 8, 3, ""}},
        {"{" + Zone("\"M\"", "33") + kTransform + tile + "}", {"", true, 32733, 8, 3, ""}},
        {"{" + Zone("\"C\"", "1") + kTransform + tile + "}", {"", true, 32701, 8, 3, ""}},
        {"{" + Zone("\"X\"", "60") + kTransform + tile + "}", {"", true, 32660, 8, 3, ""}},
        {"{" + Zone("\"I\"", "50") + kTransform + tile + "}", {"", true, -1, 8, 3, ""}},
        {"{" + Zone("\"NR\"", "50") + kTransform + tile + "}", {"", true, -1, 8, 3, ""}},
        {"{" + kTransform + "\"tile\": [1]}", {"", true, -1, 1, 0, ""}},
        {"{" + kTransform + "\"tile\": [1024, 1024]}", {"", true, -1, 1024, 10, ""}},
        {"{" + Zone("\"S\"", "0") + kTransform + tile + "}", {"", false, -1, 0, 0, "zone 0"}},
        {"{" + Zone("\"S\"", "61") + kTransform + tile + "}", {"", false, -1, 0, 0, "zone 61"}},
        {"{" + Zone("\"S\"", "\"50\"") + kTransform + tile + "}", {"", false, -1, 0, 0, "longitude_zone"}},
        {"{" + Zone("7", "50") + kTransform + tile + "}", {"", false, -1, 0, 0, "latitude_zone"}},
        {"{" + kTransform + "\"tile\": [0]}", {"", false, -1, 0, 0, "no tile"}},
        {"{" + kTransform + "\"tile\": [6, 6]}", {"", false, -1, 0, 0, "power of two"}},
        {"{" + kTransform + "\"tile\": [2048]}", {"", false, -1, 0, 0, "more than"}},
        {"{" + kTransform + "\"tile\": [-4]}", {"", false, -1, 0, 0, "whole number"}},
        {"{" + kTransform + "\"tile\": [\"4\"]}", {"", false, -1, 0, 0, "whole number"}},
        {"{" + kTransform + "\"tile\": 4}", {"", false, -1, 0, 0, "\"tile\""}},
        {"{" + kTransform.substr(0, kTransform.size() - 2) + "}", {"", false, -1, 0, 0, "\"tile\""}},
        {"{\"model_transform\": [[1, 0, 0, 5], [0, 1, 0], [0, 0, 1, 7]], " + tile + "}",
         {"", false, -1, 0, 0, "row 1"}},
        {"{\"model_transform\": [[1, 0, 0, 5], [0, 1, 0, 6]], " + tile + "}", {"", false, -1, 0, 0, "three rows"}},
        {"{\"model_transform\": {\"a\": 1}, " + tile + "}", {"", false, -1, 0, 0, "array of rows"}},
        {"{\"tile\": [8]} {\"tile\": [8]}", {"", false, -1, 0, 0, "not valid JSON"}},
        {"[8]", {"", false, -1, 0, 0, "no JSON object"}},
        {"", {"", false, -1, 0, 0, "not valid JSON"}},
    };
    testdata::TempFolder temp;
    for (const auto& [json, c] : cases) {
        SCOPED_TRACE(json);
        const std::string path = temp.path + "/model.json";
        // A temporary ofstream writes and closes at the end of the statement, so the file is
        // complete before the converter reads it.
        std::ofstream(path, std::ios::trunc) << json;
        ObjToS3MB converter;
        converter.SetMetadataPath(NerqUnicodeString(path.c_str()));
        converter.SetOutputPath(NerqUnicodeString((temp.path + "/out").c_str()));
        EXPECT_EQ(converter.ReadMetadata(), c.ok);
        EXPECT_EQ(converter.mEpsgCode, c.epsg);
        EXPECT_EQ(converter.mTilesPerSide, c.tilesPerSide);
        EXPECT_EQ(converter.mLevels, c.levels);
        // The origin is only compared when the metadata was accepted; refused metadata leaves no
        // promise about it.
        if (c.ok) {
            EXPECT_EQ(converter.mOrigin.x, 500000.5);
            EXPECT_EQ(converter.mOrigin.y, 4400000.0);
            EXPECT_EQ(converter.mOrigin.z, 30.25);
        } else {
            // ASSERT here ends this whole test at the first case that gives no failure line, so
            // front() below is never called on an empty list.
            ASSERT_FALSE(converter.GetResult().failures.empty());
            EXPECT_NE(converter.GetResult().failures.front().find(c.reason), std::string::npos)
                << converter.GetResult().failures.front();
            // Convert after a refused ReadMetadata must not start, and the later fs::exists check
            // proves no output folder was made.
            EXPECT_FALSE(converter.Convert()) << "no conversion after unusable metadata";
            EXPECT_FALSE(fs::exists(temp.path + "/out"));
        }
    }
}

using objset::Convert;
using objset::WriteSet;

// Names only, without folders, for comparing a folder's direct entries as a set regardless of
// listing order.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Vertices of an OBJ tile as written ("v" lines), offsets from the origin.
std::vector<std::array<double, 3>> ObjVertices(const std::string& path)
{
    std::vector<std::array<double, 3>> points;
    std::ifstream in(path);
    std::string line;
    // rfind with position 0 tests for a "v " prefix, so "vt" and "vn" lines are skipped.
    while (std::getline(in, line))
        if (line.rfind("v ", 0) == 0) {
            std::istringstream fields(line.substr(2));
            // The classic locale keeps "." as the decimal point even when a test has switched the
            // process locale.
            fields.imbue(std::locale::classic());
            std::array<double, 3> p{};
            fields >> p[0] >> p[1] >> p[2];
            points.push_back(p);
        }
    return points;
}

// With four tiles per side there are two levels under the root, so one root, four level-1 parents
// and the profile are written: six files. Level-1 files are named by the finest-grid column and
// row of their first child (0 and 2), and each parent holds one patch per child tile.
TEST(ObjToS3MB, FourTilesPerSideMakeTheRootAndFourParentsWithLinksThatResolve)
{
    testdata::TempFolder temp;
    const testdata::ObjTileSet set = WriteSet(temp.path + "/in", 4);
    const std::string output = temp.path + "/out";
    const ConversionResult result = Convert(set.metadataPath, output);
    ASSERT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());
    // Five S3MB files (root plus four parents) and the profile.
    EXPECT_EQ(result.filesWritten, 6) << "five tiles and the profile";
    EXPECT_EQ(result.profilePath, output + "/model.scp");
    EXPECT_EQ(FilesIn(output), (std::set<std::string>{"model.scp", "tile_0_0_0_tex.s3mb", "tile_1_0_0_tex.s3mb",
                                                       "tile_1_2_0_tex.s3mb", "tile_1_0_2_tex.s3mb",
                                                       "tile_1_2_2_tex.s3mb"}));
    const testdata::LinkReport links = testdata::CheckLinks(output, "model.scp");
    EXPECT_TRUE(links.Clean()) << links.Describe();
    // Every S3MB file written must be reached from the profile through links, none dangling.
    EXPECT_EQ(links.ReachedWithExtension(".s3mb"), 5u);
    for (const std::string& name : FilesIn(output)) {
        if (name == "model.scp")
            continue;
        SCOPED_TRACE(name);
        testdata::ContainerSummary summary;
        std::string error;
        ASSERT_TRUE(testdata::ReadContainerSummary(output + "/" + name, summary, error)) << error;
        ASSERT_EQ(summary.levels.size(), 1u);
        // Each parent holds one patch per child tile: the root's four level-1 tiles, or a level-1
        // tile's four finest tiles.
        EXPECT_EQ(summary.levels[0].patches.size(), 4u) << "one patch per child tile";
        EXPECT_TRUE(summary.ownPatches.empty());
        // Only the root's patches link further, one child file each, since the level-1 patches
        // already hold the finest tiles.
        const bool root = name == "tile_0_0_0_tex.s3mb";
        for (std::uint32_t p : summary.levels[0].patches) {
            EXPECT_GT(summary.patches[p].geodes, 0u);
            EXPECT_GT(summary.patches[p].distance, 0.0f);
            EXPECT_LE(summary.patches[p].distance, 1024.0f);
            // ASSERT stops the loop before it walks children of the wrong count.
            ASSERT_EQ(summary.patches[p].children.size(), root ? 1u : 0u) << "leaves get no link";
            for (std::uint32_t c : summary.patches[p].children)
                EXPECT_TRUE(fs::exists(output + "/" + summary.patches[c].file)) << summary.patches[c].file;
        }
    }

    KxS3MBSCP profile;
    ASSERT_TRUE(profile.LoadFromFile(NerqUnicodeString(result.profilePath.c_str())));
    EXPECT_EQ(profile.GetAsset().ToStd(), "Dravelin");
    // Easting 500000 lies on the central meridian of UTM zone 50, which is 117 degrees east, so
    // the longitude must match it almost exactly.
    EXPECT_NEAR(profile.GetPosition().x, 117.0, 1e-9);
    EXPECT_NEAR(profile.GetPosition().y, 39.749908, 5e-7);
    ASSERT_EQ(profile.GetTiles().size(), 1u);
    EXPECT_EQ(profile.GetTiles()[0].url.ToStd(), "tile_0_0_0_tex.s3mb");
    EXPECT_FALSE(profile.GetTiles()[0].box.IsEmpty());
    ASSERT_TRUE(profile.GetGeoBounds());
    // The tile set covers 200 m east and north of the origin.
    const auto corners = s3mtest::ProjInverse("EPSG:32650", {{500000, 4400000, 0}, {500200, 4400200, 0}});
    // The bounds are compared with an inverse projection of the set's two corners at a tolerance
    // of 2e-6 degrees, a fraction of a metre.
    EXPECT_NEAR(profile.GetGeoBounds()->left, corners[0].lon, 2e-6);
    EXPECT_NEAR(profile.GetGeoBounds()->bottom, corners[0].lat, 2e-6);
    EXPECT_NEAR(profile.GetGeoBounds()->right, corners[1].lon, 2e-6);
    EXPECT_NEAR(profile.GetGeoBounds()->top, corners[1].lat, 2e-6);

    // The first level-1 file holds the four finest tiles below it, each
    // vertex where PROJ puts its source.
    const s3mtest::Geo origin = s3mtest::ProjInverse("EPSG:32650", {{500000, 4400000, 30}}).front();
    // Source vertices of the four finest tiles under tile_1_0_0, shifted from offsets to absolute
    // UTM coordinates by the origin (500000, 4400000, 30).
    std::vector<std::array<double, 3>> source;
    for (const char* name : {"tile_2_0_0_tex.obj", "tile_2_1_0_tex.obj", "tile_2_0_1_tex.obj", "tile_2_1_1_tex.obj"})
        for (auto p : ObjVertices(temp.path + "/in/" + name))
            source.push_back({p[0] + 500000, p[1] + 4400000, p[2] + 30});
    const auto expected = s3mtest::ProjInverse("EPSG:32650", source);
    testdata::ContainerSummary summary;
    std::string error;
    ASSERT_TRUE(testdata::ReadContainerSummary(output + "/tile_1_0_0_tex.s3mb", summary, error)) << error;
    const auto converted = s3mtest::ModelVertices(summary);
    ASSERT_FALSE(converted.empty());
    for (const auto& v : converted) {
        // Converted vertices are offsets in a local frame at the origin, so they are turned back
        // into geographic coordinates before the distance check.
        const s3mtest::Geo g = s3mtest::FromLocalFrame(origin, v[0], v[1], v[2]);
        double nearest = 1e300;
        for (const s3mtest::Geo& e : expected)
            nearest = std::min(nearest, s3mtest::Metres(g, e));
        // Each converted vertex needs some source vertex within 1 cm; duplicates or reordering do
        // not matter, since only the nearest one counts.
        ASSERT_LT(nearest, 0.01);
    }
}

// With one tile per side there are zero levels, so the root file holds the single finest tile
// itself and links to nothing.
TEST(ObjToS3MB, OneTilePerSideIsTheRootTileAlone)
{
    testdata::TempFolder temp;
    const testdata::ObjTileSet set = WriteSet(temp.path + "/in", 1);
    const ConversionResult result = Convert(set.metadataPath, temp.path + "/out");
    ASSERT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());
    EXPECT_EQ(FilesIn(temp.path + "/out"), (std::set<std::string>{"model.scp", "tile_0_0_0_tex.s3mb"}));
    testdata::ContainerSummary summary;
    std::string error;
    ASSERT_TRUE(testdata::ReadContainerSummary(temp.path + "/out/tile_0_0_0_tex.s3mb", summary, error)) << error;
    ASSERT_EQ(summary.levels.size(), 1u);
    // The root's own tile is stored once, as a single patch with no children.
    ASSERT_EQ(summary.levels[0].patches.size(), 1u) << "the root's own tile, once";
    EXPECT_TRUE(summary.patches[summary.levels[0].patches[0]].children.empty());
}

// Removing the four finest tiles under tile_1_0_0 and emptying tile_2_2_2 gives five failures.
// Parents are still written, so there are still six files, and a parent keeps one patch per child
// that could be read.
TEST(ObjToS3MB, MissingTilesAreCountedAndTheirParentStillWritten)
{
    testdata::TempFolder temp;
    const testdata::ObjTileSet set = WriteSet(temp.path + "/in", 4);
    for (const char* name : {"tile_2_0_0_tex.obj", "tile_2_1_0_tex.obj", "tile_2_0_1_tex.obj", "tile_2_1_1_tex.obj"})
        fs::remove(temp.path + "/in/" + name);
    // A tile that reads but holds nothing.
    std::ofstream(temp.path + "/in/tile_2_2_2_tex.obj", std::ios::trunc) << "# empty\n";
    const ConversionResult result = Convert(set.metadataPath, temp.path + "/out");
    EXPECT_FALSE(result.ok);
    // Four missing files plus one file that reads but holds no geometry.
    EXPECT_EQ(result.filesFailed, 5);
    EXPECT_EQ(result.filesWritten, 6);
    testdata::ContainerSummary summary;
    std::string error;
    ASSERT_TRUE(testdata::ReadContainerSummary(temp.path + "/out/tile_1_0_0_tex.s3mb", summary, error)) << error;
    // All four children of this parent were removed, yet the file is written with no patches.
    EXPECT_TRUE(summary.levels[0].patches.empty());
    ASSERT_TRUE(testdata::ReadContainerSummary(temp.path + "/out/tile_1_2_2_tex.s3mb", summary, error)) << error;
    // Of its four children only tile_2_2_2 is empty, leaving three patches.
    EXPECT_EQ(summary.levels[0].patches.size(), 3u);
}

// Tiles damaged in transfer, or written with numbers the reader cannot take
// as they stand, fail alone, each with its reason; the rest of the set is
// converted and the conversion reports the failure.
TEST(ObjToS3MB, DamagedTilesFailAloneWithTheirReasons)
{
    // Seven tiles are overwritten with text the OBJ reader must refuse. Each refusal is reported
    // once, prefixed by the tile's full path, and the good tiles are still converted into six
    // files.
    testdata::TempFolder temp;
    const testdata::ObjTileSet set = WriteSet(temp.path + "/in", 4);
    // Three valid vertices, so only the face or attribute line that follows is at fault.
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // A tile name, its replacement text, and the reason expected after "path: " in the failure.
    const struct {
        const char* tile;
        std::string text;
        const char* reason;
    } damaged[] = {
        {"tile_2_0_0_tex.obj", "f 1", "face 1 has 1 corner"},
        {"tile_2_1_0_tex.obj", triangle + "f a b c\n", "face 1 has a corner \"a\" without a usable vertex index"},
        {"tile_2_2_0_tex.obj", triangle + "f 1 2 4294967295\n",
         "face 1 has a corner \"4294967295\" with an index past 2147483647"},
        {"tile_2_3_0_tex.obj", triangle + "f 1 2147483648 3\n",
         "face 1 has a corner \"2147483648\" with an index past 2147483647"},
        {"tile_2_2_2_tex.obj", "v 0 0 0\nv nan 0 0\nv 0 1 0\nf 1 2 3\n",
         "vertex 2 holds \"nan\", which is not a finite number"},
        {"tile_2_3_2_tex.obj", triangle + "vt 0 inf\nf 1/1 2/1 3/1\n",
         "texture coordinate 1 holds \"inf\", which is not a finite number"},
        {"tile_2_3_3_tex.obj", triangle + "vn 0 abc 1\nf 1//1 2//1 3//1\n",
         "normal 1 holds \"abc\", which is not a number"},
    };
    // Each damaged tile replaces a good one of the same name, so the set keeps its 4x4 layout.
    for (const auto& d : damaged)
        std::ofstream(temp.path + "/in/" + d.tile, std::ios::trunc) << d.text;
    const ConversionResult result = Convert(set.metadataPath, temp.path + "/out");
    EXPECT_FALSE(result.ok);
    // One failure per damaged tile, and the six files are still written: five S3MB tiles and the
    // profile.
    EXPECT_EQ(result.filesFailed, int(std::size(damaged)));
    EXPECT_EQ(result.filesWritten, 6);
    ASSERT_EQ(result.failures.size(), std::size(damaged));
    // Each reason names its tile once.
    for (const auto& d : damaged) {
        // The expected line starts with the tile path joined by std::filesystem, then ": " and the
        // reason; any failure beginning with it counts.
        const std::string expected = (fs::path(temp.path) / "in" / d.tile).string() + ": " + d.reason;
        EXPECT_TRUE(std::any_of(result.failures.begin(), result.failures.end(),
                                [&](const std::string& f) { return f.rfind(expected, 0) == 0; }))
            << expected << "\n" << ::testing::PrintToString(result.failures);
    }
    // Each parent holds the patches of its children that were read.
    const std::pair<const char*, size_t> parents[] = {{"tile_0_0_0_tex.s3mb", 4}, {"tile_1_0_0_tex.s3mb", 2},
                                                       {"tile_1_2_0_tex.s3mb", 2}, {"tile_1_0_2_tex.s3mb", 4},
                                                       {"tile_1_2_2_tex.s3mb", 1}};
    // A level-1 tile covers the finest columns and rows 2x..2x+1 of its name. tile_1_0_0 loses
    // 2_0_0 and 2_1_0 and keeps 2; tile_1_2_0 loses 2_2_0 and 2_3_0 and keeps 2; tile_1_2_2 loses
    // three and keeps 1. The root keeps all four parents.
    for (const auto& [parent, patches] : parents) {
        testdata::ContainerSummary summary;
        std::string error;
        ASSERT_TRUE(testdata::ReadContainerSummary(temp.path + "/out/" + parent, summary, error)) << error;
        EXPECT_EQ(summary.levels[0].patches.size(), patches) << parent;
    }
}

// A metadata path that does not exist gives exactly one failure, no profile path and no output
// folder.
TEST(ObjToS3MB, AMissingMetadataFileIsRefusedAndNothingWritten)
{
    testdata::TempFolder temp;
    const ConversionResult result = Convert(temp.path + "/none.json", temp.path + "/out");
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_NE(result.failures.front().find("cannot be read"), std::string::npos) << result.failures.front();
    EXPECT_TRUE(result.profilePath.empty());
    EXPECT_FALSE(fs::exists(temp.path + "/out"));
}

// The conversion is run first in the default locale, then under a comma-decimal locale. Every
// output file must match byte for byte, so numbers are never written through the locale.
TEST(ObjToS3MB, ACommaDecimalLocaleChangesNoByte)
{
    testdata::TempFolder temp;
    const testdata::ObjTileSet set = WriteSet(temp.path + "/in", 2);
    ASSERT_TRUE(Convert(set.metadataPath, temp.path + "/c").ok);
    // FAIL returns from the test, so a missing locale makes this test fail instead of passing
    // without the second run.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        FAIL() << "locale de_DE.UTF-8 is not installed (scripts/prepare-test-env.sh generates it)";
    const bool ok = Convert(set.metadataPath, temp.path + "/de").ok;
    // The locale is reset before the ASSERT, so a failed conversion does not leave later tests in
    // the German locale.
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(ok);
    // Files are listed from the C-locale output only; a file present only in the de folder would
    // not be noticed.
    for (const std::string& name : FilesIn(temp.path + "/c")) {
        std::ifstream a(temp.path + "/c/" + name, std::ios::binary), b(temp.path + "/de/" + name, std::ios::binary);
        std::stringstream x, y;
        x << a.rdbuf();
        y << b.rdbuf();
        EXPECT_TRUE(x.str() == y.str()) << name;
    }
}

} // namespace
