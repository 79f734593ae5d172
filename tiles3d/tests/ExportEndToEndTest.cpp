// The three roads of the export on a generated OSGB tile set: every file is
// checked by readers that are not the writers' twins, every glb by the Khronos
// validator, every volume against its children, the placement against PROJ.
#include <tiles3d/ExportDrivers.h>
#include <tiles3d/ExportGlobals.h>
#include <tiles3d/ProfileReaders.h>

#include "TestFolder.h"
#include "ProjEcef.h"
#include "TileBytes.h"

#include <common/ConversionProgress.h>
#include <fileparser/KxFileParser.h>
#include <s3m/S3MBTool.h>
#include <testdata/LinkCheck.h>
#include <testdata/OsgbTileSet.h>
#include <toolkit/KxMarkup.h>

#include <gtest/gtest.h>

#include <cctype>

#include <QApplication>
#include <QProgressDialog>

#include <atomic>
#include <chrono>
#include <array>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr double kLon = 116.3, kLat = 39.9, kHeight = 50.0;

struct TreeStats
{
    int tiles = 0;
    int b3dm = 0;
    int pnts = 0;
    int withBatchTable = 0;
    int with32BitIndices = 0;
    std::set<std::string> imageTypes;
};

struct Sphere
{
    double x, y, z, r;
};

Sphere ReadSphere(const rapidjson::Value& tile)
{
    const auto& s = tile["boundingVolume"]["sphere"];
    return {s[0].GetDouble(), s[1].GetDouble(), s[2].GetDouble(), s[3].GetDouble()};
}

void ExpectEncloses(const Sphere& parent, const Sphere& child, const std::string& where)
{
    const double distance = std::sqrt((parent.x - child.x) * (parent.x - child.x) +
                                      (parent.y - child.y) * (parent.y - child.y) +
                                      (parent.z - child.z) * (parent.z - child.z));
    EXPECT_LE(distance + child.r, parent.r * (1 + 1e-9) + 1e-6) << where;
}

void CheckPnts(const std::string& bytes, const std::string& where)
{
    ASSERT_GE(bytes.size(), 28u) << where;
    EXPECT_EQ(bytes.substr(0, 4), "pnts");
    EXPECT_EQ(U32At(bytes, 8), bytes.size());
    EXPECT_EQ(bytes.size() % 8, 0u);
    const uint32_t json = U32At(bytes, 12), body = U32At(bytes, 16);
    EXPECT_EQ((28 + json) % 8, 0u);
    EXPECT_EQ(28 + json + body, bytes.size());
    rapidjson::Document table;
    table.Parse(bytes.substr(28, json).c_str());
    ASSERT_FALSE(table.HasParseError()) << where;
    const uint32_t points = table["POINTS_LENGTH"].GetUint();
    EXPECT_GT(points, 0u);
    size_t needed = 12 * points;
    if (table.HasMember("RGBA"))
        needed = std::max<size_t>(needed, table["RGBA"]["byteOffset"].GetUint() + 4 * points);
    if (table.HasMember("NORMAL"))
        needed = std::max<size_t>(needed, table["NORMAL"]["byteOffset"].GetUint() + 12 * points);
    EXPECT_LE(needed, body) << where;
}

// Every position of a b3dm, carried into the tile's frame as a 3D Tiles client
// does it (node matrices, then glTF's Y-up turned to the tile's Z-up, then
// RTC_CENTER), lies inside the tile's sphere.
void ExpectContentInside(const B3dmParts& parts, const Sphere& sphere, const std::string& where)
{
    const auto& doc = parts.gltf;
    std::array<double, 3> rtc{0, 0, 0};
    if (parts.featureTable.HasMember("RTC_CENTER"))
        for (int k = 0; k < 3; ++k)
            rtc[k] = parts.featureTable["RTC_CENTER"][k].GetDouble();
    using Matrix = std::array<double, 16>; // column-major, as glTF stores it
    std::function<void(int, const Matrix&)> visit = [&](int index, const Matrix& above) {
        const auto& node = doc["nodes"][index];
        Matrix m = above;
        if (node.HasMember("matrix")) {
            Matrix own;
            for (int i = 0; i < 16; ++i)
                own[i] = node["matrix"][i].GetDouble();
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) {
                    m[c * 4 + r] = 0;
                    for (int k = 0; k < 4; ++k)
                        m[c * 4 + r] += above[k * 4 + r] * own[c * 4 + k];
                }
        }
        if (node.HasMember("mesh"))
            for (const auto& primitive : doc["meshes"][node["mesh"].GetInt()]["primitives"].GetArray()) {
                const std::vector<float> positions = AccessorFloats(parts, primitive["attributes"]["POSITION"].GetInt());
                for (size_t v = 0; v + 2 < positions.size(); v += 3) {
                    const double p[3] = {positions[v], positions[v + 1], positions[v + 2]};
                    double up[3];
                    for (int r = 0; r < 3; ++r)
                        up[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
                    const double q[3] = {up[0] + rtc[0], -up[2] + rtc[1], up[1] + rtc[2]};
                    const double d = std::sqrt((q[0] - sphere.x) * (q[0] - sphere.x) + (q[1] - sphere.y) * (q[1] - sphere.y) +
                                               (q[2] - sphere.z) * (q[2] - sphere.z));
                    EXPECT_LE(d, sphere.r * (1 + 1e-6) + 1e-3) << where << " vertex " << v / 3;
                }
            }
        if (node.HasMember("children"))
            for (const auto& child : node["children"].GetArray())
                visit(child.GetInt(), m);
    };
    if (!doc.HasMember("scenes"))
        return;
    const Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const auto& root : doc["scenes"][doc.HasMember("scene") ? doc["scene"].GetInt() : 0]["nodes"].GetArray())
        visit(root.GetInt(), identity);
}

void CheckTileset(const std::string& path, const Sphere* parent, TreeStats& stats);

void CheckTile(const rapidjson::Value& tile, const std::string& folder, const Sphere* parent, TreeStats& stats)
{
    ++stats.tiles;
    const Sphere sphere = ReadSphere(tile);
    const std::string url = tile.HasMember("content") ? tile["content"]["url"].GetString() : "";
    if (parent)
        ExpectEncloses(*parent, sphere, url);
    EXPECT_GE(tile["geometricError"].GetDouble(), 0.0);
    if (!url.empty()) {
        const std::string file = folder + url;
        ASSERT_TRUE(std::filesystem::exists(file)) << "missing content " << file;
        const std::string extension = std::filesystem::path(file).extension().string();
        if (extension == ".json") {
            CheckTileset(file, &sphere, stats);
        } else if (extension == ".b3dm") {
            ++stats.b3dm;
            B3dmParts parts;
            ReadB3dm(ReadBytes(file), parts);
            std::string report;
            EXPECT_TRUE(ValidateWithKhronos(file, &report)) << file << "\n" << report;
            ExpectContentInside(parts, sphere, file);
            stats.withBatchTable += !parts.batchTable.IsNull();
            if (parts.gltf.HasMember("accessors"))
                for (const auto& accessor : parts.gltf["accessors"].GetArray())
                    stats.with32BitIndices += accessor["componentType"].GetInt() == 5125;
            if (parts.gltf.HasMember("samplers")) {
                for (const auto& sampler : parts.gltf["samplers"].GetArray()) {
                    EXPECT_EQ(sampler["minFilter"].GetInt(), 9729);
                }
            }
            if (parts.gltf.HasMember("images"))
                for (const auto& image : parts.gltf["images"].GetArray())
                    stats.imageTypes.insert(image["mimeType"].GetString());
        } else if (extension == ".pnts") {
            ++stats.pnts;
            CheckPnts(ReadBytes(file), file);
        }
    }
    if (tile.HasMember("children"))
        for (const auto& child : tile["children"].GetArray())
            CheckTile(child, folder, &sphere, stats);
}

void CheckTileset(const std::string& path, const Sphere* parent, TreeStats& stats)
{
    rapidjson::Document doc;
    doc.Parse(ReadBytes(path).c_str());
    ASSERT_FALSE(doc.HasParseError()) << path;
    EXPECT_STREQ(doc["asset"]["version"].GetString(), "0.0");
    CheckTile(doc["root"], std::filesystem::path(path).parent_path().string() + "/", parent, stats);
}

// Earth-centred position of the tile set's local origin by PROJ (ellipsoid)
// or by hand (sphere, Z polar).
std::array<double, 3> ExpectedOrigin(bool wgs84)
{
    if (!wgs84) {
        const double r = 6378137.0 + kHeight, l = kLon * M_PI / 180, p = kLat * M_PI / 180;
        return {r * std::cos(p) * std::cos(l), r * std::cos(p) * std::sin(l), r * std::sin(p)};
    }
    return ProjEcef(kLon, kLat, kHeight);
}

TreeStats CheckOutput(const TestFolder& out, bool wgs84)
{
    TreeStats stats;
    const std::string tileset = out.Path("tileset.json");
    rapidjson::Document doc;
    doc.Parse(ReadBytes(tileset).c_str());
    EXPECT_FALSE(doc.HasParseError());
    if (doc.HasParseError())
        return stats;
    const auto& transform = doc["root"]["transform"];
    const std::array<double, 3> origin = ExpectedOrigin(wgs84);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(transform[12 + k].GetDouble(), origin[k], 1e-3);
    CheckTileset(tileset, nullptr, stats);
    // A viewer starting at tileset.json reaches every tile written.
    const testdata::LinkReport links = testdata::CheckLinks(out.Path(), "tileset.json");
    EXPECT_TRUE(links.Clean()) << links.Describe();
    EXPECT_EQ(int(links.ReachedWithExtension(".b3dm")), stats.b3dm);
    EXPECT_EQ(int(links.ReachedWithExtension(".pnts")), stats.pnts);
    return stats;
}

class ExportEndToEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "tiles3d_tests";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
        sSource = new TestFolder;
        testdata::OsgbTileSetOptions options;
        options.folder = sSource->Path();
        options.folderCount = 3;
        options.depth = 2;
        options.childrenPerTile = 2;
        options.trianglesPerFile = 32;
        options.largeTile = true;
        options.position[0] = kLon;
        options.position[1] = kLat;
        options.position[2] = kHeight;
        std::string error;
        ASSERT_TRUE(testdata::WriteOsgbTileSet(options, sTileSet, error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete sSource;
        sSource = nullptr;
    }
    void TearDown() override { UseWGS84Ellipsoid = false; }
    // The generated profile read as the export drivers expect it, parsers ready.
    static bool ReadSourceProfile(CacheProfileInfo& info)
    {
        KxMarkup profile;
        if (!profile.Load(NerqUnicodeString(sTileSet.profilePath.c_str())))
            return false;
        ReadOSGBProfile(profile, info);
        KxFileParseManager::Initialize();
        return true;
    }

    static TestFolder* sSource;
    static testdata::OsgbTileSet sTileSet;
};

TestFolder* ExportEndToEnd::sSource = nullptr;
testdata::OsgbTileSet ExportEndToEnd::sTileSet;

TEST_F(ExportEndToEnd, OsgbToB3dm)
{
    UseWGS84Ellipsoid = true;
    TestFolder out;
    const ConversionResult result = ConvertOSGBTo3DTiles(NerqUnicodeString(sTileSet.profilePath.c_str()), out.Unicode());
    EXPECT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());
    EXPECT_EQ(result.filesFailed, 0);
    const TreeStats stats = CheckOutput(out, true);
    EXPECT_EQ(stats.b3dm, static_cast<int>(sTileSet.files.size()));
    EXPECT_EQ(stats.withBatchTable, stats.b3dm);
    EXPECT_GE(stats.with32BitIndices, 1);
    EXPECT_EQ(stats.imageTypes, (std::set<std::string>{"image/jpeg", "image/png"}));
    // Nothing else is left in the output: no tree files, no images.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.Path())) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file()) {
            EXPECT_TRUE(extension == ".json" || extension == ".b3dm") << entry.path();
        }
    }
    // The globals are back to their start.
    EXPECT_EQ(ProfileCoordSys, nullptr);
    EXPECT_EQ(TilesetFrameMatrix, KxMatrix4d::IDENTITY);
    EXPECT_EQ(ExportProgress, nullptr);
}

TEST_F(ExportEndToEnd, OsgbToPnts)
{
    TestFolder out;
    const ConversionResult result = ConvertOSGBToPnts(NerqUnicodeString(sTileSet.profilePath.c_str()), out.Unicode());
    EXPECT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());
    const TreeStats stats = CheckOutput(out, false);
    EXPECT_EQ(stats.pnts, static_cast<int>(sTileSet.files.size()));
}

// A Cancel stops both roads' workers, and no JSON is written that would name
// tiles never written. It is kept even when it comes while the batch-id
// tables are read, whose progress then reaches its maximum.
TEST_F(ExportEndToEnd, CancelStopsBothRoadsBeforeAnyJson)
{
    struct Case {
        const char* road;
        bool rootBatchIds;
    };
    for (const Case& c : {Case{"b3dm", true}, Case{"b3dm", false}, Case{"pnts", false}}) {
        SCOPED_TRACE(std::string(c.road) + (c.rootBatchIds ? " numbering ids by the roots" : ""));
        TestFolder out;
        ConversionProgress progress(QStringLiteral("test"));
        ASSERT_TRUE(progress.Dialog());
        ExportProgress = &progress;
        CacheProfileInfo info;
        ASSERT_TRUE(ReadSourceProfile(info));
        const NerqUnicodeString profilePath(sTileSet.profilePath.c_str());
        ConversionResult result;
        if (std::string(c.road) == "pnts") {
            progress.Dialog()->cancel();
            ExportPntsFolders(profilePath, out.Unicode(), info, result);
        } else if (c.rootBatchIds) {
            progress.Dialog()->cancel();
            ExportTileFolders(profilePath, out.Unicode(), info, u"osgb", result, true);
        } else {
            progress.Dialog()->cancel();
            ExportTileFolders(profilePath, out.Unicode(), info, u"osgb", result);
        }
        ClearCacheProfileInfo(info);
        ClearExportGlobals();
        EXPECT_TRUE(result.cancelled);
        int tiles = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(out.Path())) {
            EXPECT_NE(entry.path().extension(), ".json") << entry.path();
            tiles += entry.is_regular_file();
        }
        EXPECT_LT(tiles, static_cast<int>(sTileSet.files.size()));
    }
}

// Every content url of a tile and its children, gathered with its tileset's folder.
void CollectContent(const rapidjson::Value& tile, const std::filesystem::path& folder, std::vector<std::filesystem::path>& out)
{
    if (tile.HasMember("content"))
        out.push_back(folder / tile["content"]["url"].GetString());
    if (tile.HasMember("children"))
        for (const auto& child : tile["children"].GetArray())
            CollectContent(child, folder, out);
}

// A Cancel that comes once the workers have written tiles: whatever JSON is
// written names only files that exist.
TEST_F(ExportEndToEnd, CancelAfterTilesAreWrittenLeavesNoJsonNamingMissingFiles)
{
    TestFolder out;
    ConversionProgress progress(QStringLiteral("test"));
    ExportProgress = &progress;
    CacheProfileInfo info;
    ASSERT_TRUE(ReadSourceProfile(info));
    std::atomic<bool> done{false}, cancelled{false};
    std::thread watcher([&] {
        while (!done) {
            std::error_code error;
            for (auto it = std::filesystem::recursive_directory_iterator(out.Path(), error);
                 !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
                if (it->path().extension() == ".b3dm") {
                    progress.RequestCancel();
                    cancelled = true;
                    return;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ConversionResult result;
    ExportTileFolders(NerqUnicodeString(sTileSet.profilePath.c_str()), out.Unicode(), info, u"osgb", result);
    done = true;
    watcher.join();
    ClearCacheProfileInfo(info);
    ClearExportGlobals();
    ASSERT_TRUE(cancelled) << "no tile was written";
    // A Cancel that came before every tile was written ends the run as cancelled.
    EXPECT_TRUE(result.cancelled || result.filesWritten == static_cast<int>(sTileSet.files.size()));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.Path())) {
        if (entry.path().extension() != ".json")
            continue;
        rapidjson::Document doc;
        doc.Parse(ReadBytes(entry.path().string()).c_str());
        ASSERT_FALSE(doc.HasParseError()) << entry.path();
        std::vector<std::filesystem::path> named;
        CollectContent(doc["root"], entry.path().parent_path(), named);
        for (const auto& file : named)
            EXPECT_TRUE(std::filesystem::exists(file)) << entry.path() << " names " << file;
    }
}

// A tile file whose name differs from another's only in letter case is
// refused, not written by a second worker over the first one's output.
TEST_F(ExportEndToEnd, FilesDifferingOnlyInLetterCaseAreRefused)
{
    TestFolder source, out;
    std::filesystem::copy(sSource->Path(), source.Path(), std::filesystem::copy_options::recursive);
    const std::filesystem::path original = std::filesystem::path(source.Path()) /
        std::filesystem::relative(sTileSet.files.back(), sSource->Path());
    std::string upper = original.stem().string();
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_NE(upper, original.stem().string());
    std::filesystem::copy_file(original, original.parent_path() / (upper + ".osgb"));
    const std::filesystem::path profile = std::filesystem::path(source.Path()) /
        std::filesystem::relative(sTileSet.profilePath, sSource->Path());

    const ConversionResult result = ConvertOSGBTo3DTiles(NerqUnicodeString(profile.string().c_str()), out.Unicode());
    EXPECT_EQ(result.filesFailed, 1);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_NE(result.failures[0].find("letter case"), std::string::npos) << result.failures[0];
    // Only one of the two was written.
    const std::filesystem::path folder =
        std::filesystem::path(out.Path()) / std::filesystem::relative(original.parent_path(), profile.parent_path());
    ASSERT_TRUE(std::filesystem::exists(folder)) << folder;
    EXPECT_NE(std::filesystem::exists(folder / (upper + ".b3dm")),
              std::filesystem::exists(folder / original.filename().replace_extension(".b3dm")));
}

// The S3MB cache is the one our own OSGB to S3MB road writes: the export
// follows the links that road wrote.
TEST_F(ExportEndToEnd, S3mbToB3dm)
{
    TestFolder cache;
    S3MBTool tool;
    const ConversionResult written =
        tool.ConvertOSGBToS3MB(NerqUnicodeString(sTileSet.profilePath.c_str()), cache.Unicode());
    ASSERT_TRUE(written.ok) << (written.failures.empty() ? "" : written.failures.front());

    TestFolder out;
    const ConversionResult result = ConvertS3MBTo3DTiles(NerqUnicodeString(written.profilePath.c_str()), out.Unicode());
    EXPECT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());
    const TreeStats stats = CheckOutput(out, false);
    EXPECT_EQ(stats.b3dm, static_cast<int>(sTileSet.files.size()));
    // The S3MB tiles keep the feature ids of their vertices, so each gets its batch table.
    EXPECT_EQ(stats.withBatchTable, stats.b3dm);
}

// A profile with a projected coordinate system: tile coordinates are offsets
// in that system, and every volume still holds its children.
TEST_F(ExportEndToEnd, OsgbToPntsWithProjectedCoordinateSystem)
{
    TestFolder source;
    testdata::OsgbTileSetOptions options;
    options.folder = source.Path();
    options.folderCount = 2;
    options.depth = 2;
    options.childrenPerTile = 2;
    options.trianglesPerFile = 8;
    options.largeTile = false;
    options.position[0] = kLon;
    options.position[1] = kLat;
    options.position[2] = kHeight;
    options.coordinateSystem = "EPSG:4547";
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    for (const bool wgs84 : {false, true}) {
        UseWGS84Ellipsoid = wgs84;
        TestFolder out;
        const ConversionResult result = ConvertOSGBToPnts(NerqUnicodeString(set.profilePath.c_str()), out.Unicode());
        EXPECT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());
        const TreeStats stats = CheckOutput(out, wgs84);
        EXPECT_EQ(stats.pnts, static_cast<int>(set.files.size()));
    }
}

TEST_F(ExportEndToEnd, ProfileWithAnUnreadableCoordinateSystemIsAFailure)
{
    TestFolder source;
    std::ifstream in(sTileSet.profilePath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind("</");
    ASSERT_NE(end, std::string::npos);
    text.insert(end, "<qrl:CoordinateReferenceSystem>EPSG:99999999</qrl:CoordinateReferenceSystem>");
    source.Write("Tileset.scp", text);
    TestFolder out;
    for (const ConversionResult& result : {ConvertOSGBTo3DTiles(source.Unicode("Tileset.scp"), out.Unicode()),
                                           ConvertOSGBToPnts(source.Unicode("Tileset.scp"), out.Unicode())}) {
        EXPECT_FALSE(result.ok);
        ASSERT_FALSE(result.failures.empty());
        EXPECT_NE(result.failures.front().find("coordinate system"), std::string::npos) << result.failures.front();
        EXPECT_FALSE(std::filesystem::exists(out.Path("tileset.json")));
        EXPECT_EQ(ProfileCoordSys, nullptr);
    }
}

TEST_F(ExportEndToEnd, UnreadableProfileIsAFailure)
{
    TestFolder out;
    for (const ConversionResult& result : {ConvertOSGBTo3DTiles(out.Unicode("none.scp"), out.Unicode()),
                                       ConvertOSGBToPnts(out.Unicode("none.scp"), out.Unicode()),
                                       ConvertS3MBTo3DTiles(out.Unicode("none.scp"), out.Unicode())}) {
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.failures.empty());
    }
}

} // namespace
