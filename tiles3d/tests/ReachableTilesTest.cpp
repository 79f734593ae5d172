// Tile sets as other tools and careless hands leave them, on every road: a
// root rewritten by osgconv (its paged levels store the folder it was read
// from, which the set does not have), a linked tile whose name is no UTF-8
// text, a folder whose root file is missing, a tile linking to itself or to a
// tile above it. Each output is followed from its tileset.json or profile:
// every file written is reached, and every tile of the source is reached or
// named among the failures; a run that left something out is not ok.
#include <tiles3d/ExportDrivers.h>

#include "TestApplication.h"
#include "TestFolder.h"

#include <common/TileOfSet.h>
#include <fileparser/KxExchangeParams.h>
#include <fileparser/KxFileParser.h>
#include <model/KxModelNode.h>
#include <model/KxModelPagedLOD.h>
#include <model/KxModelPagedPatch.h>
#include <s3m/S3MBTool.h>
#include <testdata/LinkCheck.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/RelinkedOsgb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Two folders of a root, one finer tile and one finest tile each.
testdata::OsgbTileSetOptions ChainSetOptions(const std::string& folder)
{
    testdata::OsgbTileSetOptions options = testdata::SmallOsgbTileSetOptions(folder);
    options.depth = 2;
    return options;
}

const char kChainFolder[] = "Data/Tile_+000_+000/";
const char kChainRoot[] = "Tile_+000_+000.osgb";
const char kChainFiner[] = "Tile_+000_+000_L17_0.osgb";
const char kChainFinest[] = "Tile_+000_+000_L18_00.osgb";

// A text some lines of the failures hold, and how many.
struct NamedText
{
    std::string text;
    int times;
};

int LinesHolding(const std::vector<std::string>& failures, const std::string& text)
{
    int named = 0;
    for (const std::string& line : failures)
        named += line.find(text) != std::string::npos;
    return named;
}

struct ReachRoad
{
    const char* name;
    std::function<ConversionResult(const std::string&, const std::string&)> convert;
    const char* extension;
};

const ReachRoad kReachRoads[] = {
    {"b3dm",
     [](const std::string& profile, const std::string& out) {
         return ConvertOSGBTo3DTiles(NerqUnicodeString(profile.c_str()), NerqUnicodeString(out.c_str()));
     },
     ".b3dm"},
    {"pnts",
     [](const std::string& profile, const std::string& out) {
         return ConvertOSGBToPnts(NerqUnicodeString(profile.c_str()), NerqUnicodeString(out.c_str()));
     },
     ".pnts"},
    {"s3mb",
     [](const std::string& profile, const std::string& out) {
         return S3MBTool().ConvertOSGBToS3MB(NerqUnicodeString(profile.c_str()), NerqUnicodeString(out.c_str()));
     },
     ".s3mb"},
    // As users keep S3MB caches and later publish them: both runs' failures count.
    {"s3mb, then b3dm",
     [](const std::string& profile, const std::string& out) {
         const TestFolder cache;
         const ConversionResult s3mb =
             S3MBTool().ConvertOSGBToS3MB(NerqUnicodeString(profile.c_str()), cache.Unicode());
         ConversionResult b3dm =
             ConvertS3MBTo3DTiles(NerqUnicodeString(s3mb.profilePath.c_str()), NerqUnicodeString(out.c_str()));
         b3dm.ok = b3dm.ok && s3mb.ok;
         b3dm.failures.insert(b3dm.failures.end(), s3mb.failures.begin(), s3mb.failures.end());
         return b3dm;
     },
     ".b3dm"},
};

// What a user checks of an output: every link resolves and every file written
// is reached; every source tile is reached or named.
void ExpectEveryTileAccountedFor(const std::string& sourceFolder, const std::string& sourceExtension,
                                 const std::string& out, const ConversionResult& result, const char* extension)
{
    const std::string start = fs::path(result.profilePath).filename().string();
    ASSERT_FALSE(start.empty()) << ::testing::PrintToString(result.failures);
    const testdata::LinkReport links = testdata::CheckLinks(out, start);
    EXPECT_TRUE(links.Clean()) << links.Describe();
    EXPECT_EQ(testdata::SilentlyMissingTiles(sourceFolder, sourceExtension, extension, links, result.failures),
              std::vector<std::string>())
        << ::testing::PrintToString(result.failures);
}

// One way a set is spoilt, and what every road must then report.
struct SpoiltSet
{
    const char* id;
    // Spoils the set written in `folder` (ending in '/').
    std::function<bool(const testdata::OsgbTileSet&, const std::string&, std::string&)> make;
    bool ok;
    std::vector<NamedText> named;
};

const SpoiltSet kSpoiltSets[] = {
    {"RootRewrittenByOsgconvFromARelativeFolder",
     [](const testdata::OsgbTileSet& set, const std::string&, std::string& error) {
         return testdata::StoreDatabasePath(set.rootFiles[0], kChainFolder, error);
     },
     true,
     {}},
    {"RootRewrittenByOsgconvFromAFolderElsewhere",
     [](const testdata::OsgbTileSet& set, const std::string&, std::string& error) {
         return testdata::StoreDatabasePath(set.rootFiles[0], "/home/producer/oblique/Data/Tile_+000_+000/", error);
     },
     true,
     {}},
    {"LinkedTileNamedInAnotherEncoding",
     [](const testdata::OsgbTileSet& set, const std::string&, std::string& error) {
         return testdata::RenameLinkedTile(set.rootFiles[0], kChainFiner, "Tile_+000_+000_L17_\xD6\xD0.osgb", error);
     },
     false,
     {{std::string(kChainRoot) + ": its link to ", 1},
      {kLinkNameNotUtf8, 1},
      {"Tile_+000_+000_L17_\xEF\xBF\xBD\xEF\xBF\xBD.osgb: its name is not UTF-8 text", 1}}},
    {"MissingRoot",
     [](const testdata::OsgbTileSet& set, const std::string&, std::string&) { return fs::remove(set.rootFiles[1]); },
     false,
     {{"Tile_+001_+000.osgb is missing; not converted", 2}}},
    {"TileLinkingToItself",
     [](const testdata::OsgbTileSet&, const std::string& folder, std::string& error) {
         return testdata::AddPagedLinks(folder + kChainFolder + kChainFiner, {kChainFiner}, error);
     },
     false,
     {{std::string(kChainFiner) + ": its link to ", 1}, {kLinkLeadsBack, 1}}},
    {"TileLinkingToItsParentAndTheRoot",
     [](const testdata::OsgbTileSet&, const std::string& folder, std::string& error) {
         return testdata::AddPagedLinks(folder + kChainFolder + kChainFinest,
                                        {kChainFiner, std::string("../../") + kChainFolder + kChainRoot}, error);
     },
     false,
     {{std::string(kChainFinest) + ": its link to ", 2}, {kLinkLeadsBack, 2}}},
};

void PrintTo(const SpoiltSet& set, std::ostream* out)
{
    *out << set.id;
}

class ReachableOsgbTiles : public ::testing::TestWithParam<SpoiltSet>
{
};

TEST_P(ReachableOsgbTiles, AreReachedOrNamedOnEveryRoad)
{
    EnsureTestApplication();
    const SpoiltSet& c = GetParam();
    TestFolder source;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(ChainSetOptions(source.Path("in")), set, error)) << error;
    ASSERT_TRUE(c.make(set, source.Path("in/"), error)) << error;
    for (const ReachRoad& road : kReachRoads) {
        SCOPED_TRACE(road.name);
        TestFolder out;
        const ConversionResult result = road.convert(set.profilePath, out.Path());
        EXPECT_EQ(result.ok, c.ok) << ::testing::PrintToString(result.failures);
        for (const NamedText& named : c.named)
            EXPECT_EQ(LinesHolding(result.failures, named.text), named.times)
                << named.text << "\n" << ::testing::PrintToString(result.failures);
        ExpectEveryTileAccountedFor(source.Path("in"), ".osgb", out.Path(), result, road.extension);
        if (c.ok) {
            const testdata::LinkReport links =
                testdata::CheckLinks(out.Path(), fs::path(result.profilePath).filename().string());
            EXPECT_EQ(links.ReachedWithExtension(road.extension), set.files.size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SpoiltSets, ReachableOsgbTiles, ::testing::ValuesIn(kSpoiltSets),
                         [](const ::testing::TestParamInfo<SpoiltSet>& info) { return std::string(info.param.id); });

// Rewrites an S3MB tile of the cache: the paged patch of its first level
// that links to finer tiles links to `links` instead, or besides.
void Relink(const fs::path& tile, const std::vector<std::string>& links, bool keepOwnLinks)
{
    const auto release = [](KxFileParseModel* parser) { parser->Release(); };
    std::unique_ptr<KxFileParseModel, decltype(release)> reader(KxFileParseManager::CreateFileParser(515), release);
    KxModelImportParams in;
    in.SetFilePathName(NerqUnicodeString(tile.string().c_str()));
    ASSERT_TRUE(reader->Open(in)) << tile;
    KxModelNode* node = reader->GetModelNode();
    ASSERT_TRUE(node && node->GetPagedLODCount() > 0) << tile;
    KxModelPagedPatch* linking = nullptr;
    for (KxModelPagedPatch* patch : node->GetPagedLOD(0)->GetPatches())
        if (!linking && !patch->GetChildren().empty())
            linking = patch;
    ASSERT_NE(linking, nullptr) << tile;
    if (!keepOwnLinks)
        linking->GetChildren().clear();
    for (const std::string& link : links) {
        KxModelPagedPatch* child = node->CreatePatch();
        child->SetFileName(NerqUnicodeString(link.c_str()));
        linking->AddChild(child);
        std::vector<KxModelPagedPatch*>& own = node->GetDataPatches(-1);
        own.erase(std::remove(own.begin(), own.end(), child), own.end());
    }
    std::unique_ptr<KxFileParseModel, decltype(release)> writer(KxFileParseManager::CreateFileParser(515), release);
    KxExportParams out;
    out.SetFilePathName(NerqUnicodeString(tile.string().c_str()));
    ASSERT_TRUE(writer->ExportModelNode(out, node)) << tile;
}

// An S3MB tile linking to itself and to its parent, beside its finer tile or
// instead of it, on the way to 3D Tiles: each link back is named once, no
// b3dm is written that tileset.json does not reach, and the finer tile that
// only the tile's own link reached is named.
TEST(ReachableTiles, S3mbCyclesAreNamedOnTheWayTo3DTiles)
{
    EnsureTestApplication();
    TestFolder source, cache;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(ChainSetOptions(source.Path("in")), set, error)) << error;
    const ConversionResult made =
        S3MBTool().ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()), cache.Unicode("s3mb"));
    ASSERT_TRUE(made.ok) << ::testing::PrintToString(made.failures);

    const std::string finer = "Tile_+000_+000_L17_0.s3mb", root = "Tile_+000_+000.s3mb";
    struct Case
    {
        const char* name;
        std::vector<std::string> links;
        bool keepOwnLinks;
        std::vector<NamedText> named;
    };
    const Case cases[] = {
        {"linking to itself and to its parent beside its finer tile", {finer, root}, true,
         {{finer + ": its link to ", 2}, {kLinkLeadsBack, 2}}},
        {"linking to itself instead of its finer tile", {finer}, false,
         {{finer + ": its link to ", 1}, {kLinkLeadsBack, 1}, {"Tile_+000_+000_L18_00.s3mb: no root tile", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder spoilt, out;
        fs::copy(cache.Path("s3mb"), spoilt.Path("s3mb"), fs::copy_options::recursive);
        ASSERT_NO_FATAL_FAILURE(Relink(spoilt.Path("s3mb/") + kChainFolder + finer, c.links, c.keepOwnLinks));
        const std::string profile = spoilt.Path("s3mb/") + fs::path(made.profilePath).filename().string();
        const ConversionResult result = ConvertS3MBTo3DTiles(NerqUnicodeString(profile.c_str()), out.Unicode());
        EXPECT_FALSE(result.ok);
        for (const NamedText& named : c.named)
            EXPECT_EQ(LinesHolding(result.failures, named.text), named.times)
                << named.text << "\n" << ::testing::PrintToString(result.failures);
        ExpectEveryTileAccountedFor(spoilt.Path("s3mb"), ".s3mb", out.Path(), result, ".b3dm");
    }
}

}  // namespace
