// The three roads of the export on a generated OSGB tile set: every file is
// checked by readers that are not the writers' twins, every glb by the Khronos
// validator, every volume against its children, the placement against PROJ.
#include <tiles3d/B3DMThread.h>
#include <tiles3d/ExportDrivers.h>
#include <tiles3d/ExportGlobals.h>
#include <tiles3d/ProfileReaders.h>

#include "TestFolder.h"
#include "ProjEcef.h"
#include "TileBytes.h"
#include "TestApplication.h"

#include <common/ConversionProgress.h>
#include <fileparser/KxFileParser.h>
#include <s3m/S3MBTool.h>
#include <testdata/LinkCheck.h>
#include <testdata/OsgbTileSet.h>
#include <toolkit/KxMarkup.h>

#include <gtest/gtest.h>

#include <cctype>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <QProgressDialog>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <malloc.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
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

struct Box
{
    std::array<double, 3> min, max;
};

void WritePoint(rapidjson::Writer<rapidjson::StringBuffer>& json, const std::array<double, 3>& point)
{
    json.StartObject();
    json.Key("x");
    json.Double(point[0]);
    json.Key("y");
    json.Double(point[1]);
    json.Key("z");
    json.Double(point[2]);
    json.EndObject();
}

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

// Puts a starter of the b3dm workers in place for one scope.
class ScopedWorkerStarter
{
public:
    explicit ScopedWorkerStarter(bool (*starter)(B3DMThread&)) { StartB3dmWorker = starter; }
    ~ScopedWorkerStarter() { StartB3dmWorker = StartB3dmWorkerThread; }
    ScopedWorkerStarter(const ScopedWorkerStarter&) = delete;
    ScopedWorkerStarter& operator=(const ScopedWorkerStarter&) = delete;
};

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
        EnsureTestApplication();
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
        delete sS3mbCache;
        sS3mbCache = nullptr;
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

    // The tile set written once more as an S3MB cache by our own OSGB to S3MB
    // road, whose links name the files it wrote. Made on first use.
    static const TestFolder& S3mbCache()
    {
        if (sS3mbCache)
            return *sS3mbCache;
        sS3mbCache = new TestFolder;
        S3MBTool tool;
        sS3mbProfile = tool.ConvertOSGBToS3MB(NerqUnicodeString(sTileSet.profilePath.c_str()), sS3mbCache->Unicode())
                           .profilePath;
        EXPECT_FALSE(sS3mbProfile.empty());
        return *sS3mbCache;
    }
    // The url of each tile folder's root tile in the S3MB cache, in the profile's order.
    static std::vector<std::string> S3mbRootUrls()
    {
        const std::filesystem::path sourceRoot = std::filesystem::path(sTileSet.profilePath).parent_path();
        std::vector<std::string> urls;
        for (const std::string& root : sTileSet.rootFiles) {
            std::filesystem::path relative = std::filesystem::relative(root, sourceRoot);
            relative.replace_extension(".s3mb");
            urls.push_back(relative.generic_string());
        }
        return urls;
    }
    // The JSON description of the S3MB cache: one entry per tile folder, with
    // the folder's box when it has one.
    static std::string S3mbDescription(const std::vector<std::optional<Box>>& boxes)
    {
        const std::vector<std::string> urls = S3mbRootUrls();
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> json(text);
        json.StartObject();
        json.Key("position");
        WritePoint(json, {kLon, kLat, kHeight});
        json.Key("tiles");
        json.StartArray();
        for (size_t i = 0; i < urls.size(); ++i) {
            json.StartObject();
            json.Key("url");
            json.String(urls[i].c_str());
            if (boxes[i]) {
                json.Key("boundingbox");
                json.StartObject();
                json.Key("min");
                WritePoint(json, boxes[i]->min);
                json.Key("max");
                WritePoint(json, boxes[i]->max);
                json.EndObject();
            }
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
        return text.GetString();
    }

    static TestFolder* sSource;
    static TestFolder* sS3mbCache;
    static std::string sS3mbProfile;
    static testdata::OsgbTileSet sTileSet;
};

TestFolder* ExportEndToEnd::sSource = nullptr;
TestFolder* ExportEndToEnd::sS3mbCache = nullptr;
std::string ExportEndToEnd::sS3mbProfile;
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

// An export leaves the C library's allocator as it found it. A large block,
// once freed, lifts the allocator's threshold for mapping blocks on their own
// above its size; thresholds set by hand would stay fixed at 128 KiB, and every
// such block be mapped from the system anew, page by page, for good.
TEST_F(ExportEndToEnd, AnExportLeavesTheAllocatorAsItFoundIt)
{
    if (mallinfo2().arena == 0)
        GTEST_SKIP() << "the C library's allocator is not the one in use";
    constexpr size_t kBlock = size_t(24) << 20;
    // Held in a volatile, so that the compiler cannot leave out the pair.
    void* volatile block = std::malloc(kBlock);
    std::free(block);
    TestFolder out;
    EXPECT_TRUE(ConvertOSGBToPnts(NerqUnicodeString(sTileSet.profilePath.c_str()), out.Unicode()).ok);
    if (mallinfo2().fordblks >= kBlock)
        GTEST_SKIP() << "the memory freed so far could hold the block";
    const size_t mappedBefore = mallinfo2().hblkhd;
    block = std::malloc(kBlock);
    const size_t mappedWithBlock = mallinfo2().hblkhd;
    std::free(block);
    EXPECT_EQ(mappedWithBlock, mappedBefore) << "the block was mapped on its own";
}

// A Cancel stops both roads' workers, and no JSON is written that would name
// tiles never written. On the road that numbers ids by the root tiles it comes
// while the roots are read, and no worker waits for a root left unread.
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
            // The Cancel comes once the other workers have read their first
            // tiles (every tile carries ids) and all wait for the first root's
            // ids: the first worker starts only then and gives up its roots
            // unread.
            static B3DMThread* first;
            static int started;
            static ConversionProgress* pressed;
            first = nullptr;
            started = 0;
            pressed = &progress;
            const ScopedWorkerStarter starter([](B3DMThread& worker) {
                if (++started == 1) {
                    first = &worker;
                    return true;
                }
                const bool running = StartB3dmWorkerThread(worker);
                if (started == kB3dmWorkerCount) {
                    while (worker.mRootBatchIds->WaitingCount() < size_t(kB3dmWorkerCount - 1))
                        std::this_thread::yield();
                    pressed->RequestCancel();
                    return running && StartB3dmWorkerThread(*first);
                }
                return running;
            });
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

// A worker that cannot be started converts none of its files: they are failed
// files of the conversion, the other workers convert theirs, and none of them
// waits for the ids of a root tile the stopped worker held.
TEST_F(ExportEndToEnd, WorkerThatCannotStartFailsItsFiles)
{
    struct Case {
        const char* road;
        ConversionResult (*convert)(NerqUnicodeString, NerqUnicodeString);
        const char* extension;
    };
    const Case cases[] = {{"b3dm, ids numbered by the roots", ConvertOSGBTo3DTiles, ".b3dm"},
                          {"pnts", ConvertOSGBToPnts, ".pnts"}};
    // The second worker started holds the second root tile.
    static int started;
    const ScopedWorkerStarter starter(
        [](B3DMThread& worker) { return ++started != 2 && StartB3dmWorkerThread(worker); });
    const int total = static_cast<int>(sTileSet.files.size());
    const int unstarted = (total - 1 + kB3dmWorkerCount - 1) / kB3dmWorkerCount;
    ASSERT_GT(unstarted, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        started = 0;
        TestFolder out;
        const ConversionResult result = c.convert(NerqUnicodeString(sTileSet.profilePath.c_str()), out.Unicode());
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(result.filesFailed, unstarted);
        int tiles = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(out.Path()))
            tiles += entry.path().extension() == c.extension;
        EXPECT_EQ(tiles, total - unstarted);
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
    // Once every worker runs, the driver's thread waits until a tile is
    // written (or every worker has stopped), then presses Cancel.
    static std::vector<B3DMThread*> running;
    static ConversionProgress* pressed;
    static std::string output;
    static bool cancelled;
    running.clear();
    pressed = &progress;
    output = out.Path();
    cancelled = false;
    const ScopedWorkerStarter starter([](B3DMThread& worker) {
        if (!StartB3dmWorkerThread(worker))
            return false;
        running.push_back(&worker);
        if (running.size() < size_t(kB3dmWorkerCount))
            return true;
        const auto anyRunning = [] {
            return std::any_of(running.begin(), running.end(), [](B3DMThread* w) { return w->running(); });
        };
        while (!cancelled && anyRunning()) {
            std::error_code error;
            for (auto it = std::filesystem::recursive_directory_iterator(output, error);
                 !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
                cancelled = cancelled || it->path().extension() == ".b3dm";
            std::this_thread::yield();
        }
        pressed->RequestCancel();
        return true;
    });
    ConversionResult result;
    ExportTileFolders(NerqUnicodeString(sTileSet.profilePath.c_str()), out.Unicode(), info, u"osgb", result);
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
    // The link to the refused one is taken to the one written, as on a file system that folds case.
    const testdata::LinkReport links = testdata::CheckLinks(out.Path(), "tileset.json");
    EXPECT_TRUE(links.Clean()) << links.Describe();
}

// Tile sets whose finer tiles do not lie beside their root file, or whose
// links name them in another letter case, as sets made by other software on
// other file systems are: on every OSGB road every tile is converted at its
// own relative place, and every link written names a file written, exactly.
// A child outside the tile set's folder is left out with a warning naming it.
TEST_F(ExportEndToEnd, EveryLinkResolvesWhereverTheChildrenLie)
{
    struct Layout {
        const char* name;
        const char* childFolder;
        bool perTile;
        bool otherCase;
        bool outside;  // the children lie outside the tile set's folder
    };
    const Layout layouts[] = {
        {"children in a subfolder", "Children", false, false, false},
        {"children in a folder without a root tile", "../Children_", true, false, false},
        {"links in another letter case", "", false, true, false},
        {"a subfolder named in another letter case", "Children", false, true, false},
        {"children outside the tile set's folder", "../../../Outside_", true, false, true},
    };
    struct Road {
        const char* name;
        std::function<ConversionResult(const std::string&, const std::string&)> convert;
        const char* start;
        const char* extension;
    };
    const Road roads[] = {
        {"b3dm",
         [](const std::string& profile, const std::string& out) {
             return ConvertOSGBTo3DTiles(NerqUnicodeString(profile.c_str()), NerqUnicodeString(out.c_str()));
         },
         "tileset.json", ".b3dm"},
        {"pnts",
         [](const std::string& profile, const std::string& out) {
             return ConvertOSGBToPnts(NerqUnicodeString(profile.c_str()), NerqUnicodeString(out.c_str()));
         },
         "tileset.json", ".pnts"},
        {"s3mb",
         [](const std::string& profile, const std::string& out) {
             S3MBTool tool;
             return tool.ConvertOSGBToS3MB(NerqUnicodeString(profile.c_str()), NerqUnicodeString(out.c_str()));
         },
         "TilesetS3M.scp", ".s3mb"},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        TestFolder source;
        testdata::OsgbTileSetOptions options;
        options.folder = source.Path("sets/in");
        options.folderCount = 2;
        options.depth = 2;
        options.childrenPerTile = 2;
        options.trianglesPerFile = 8;
        options.largeTile = false;
        options.textureSize = 4;
        options.childFolder = layout.childFolder;
        options.childFolderPerTile = layout.perTile;
        options.linksInOtherCase = layout.otherCase;
        testdata::OsgbTileSet set;
        std::string error;
        ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
        const size_t reachable = layout.outside ? set.rootFiles.size() : set.files.size();
        for (const Road& road : roads) {
            SCOPED_TRACE(road.name);
            TestFolder out;
            const ConversionResult result = road.convert(set.profilePath, out.Path());
            EXPECT_EQ(result.filesFailed, 0) << ::testing::PrintToString(result.failures);
            if (layout.outside) {
                EXPECT_FALSE(result.ok);
                for (const std::string& root : set.rootFiles) {
                    int named = 0;
                    for (const std::string& warning : result.failures)
                        named += warning.find(std::filesystem::path(root).filename().string() + ": its link to ") !=
                                     std::string::npos &&
                                 warning.find("outside the tile set's folder") != std::string::npos;
                    EXPECT_EQ(named, options.childrenPerTile) << ::testing::PrintToString(result.failures);
                }
            } else {
                EXPECT_TRUE(result.ok) << ::testing::PrintToString(result.failures);
            }
            const testdata::LinkReport links = testdata::CheckLinks(out.Path(), road.start);
            EXPECT_TRUE(links.Clean()) << links.Describe();
            EXPECT_EQ(links.ReachedWithExtension(road.extension), reachable) << links.Describe();
            EXPECT_EQ(testdata::SilentlyMissingTiles(options.folder, ".osgb", road.extension, links, result.failures),
                      std::vector<std::string>());
            // Each tile at its own relative place.
            for (size_t k = 0; k < reachable; ++k) {
                const std::string& file = layout.outside ? set.rootFiles[k] : set.files[k];
                const std::string relative =
                    std::filesystem::path(file).lexically_relative(options.folder).replace_extension(road.extension);
                EXPECT_TRUE(links.reached.count(relative)) << relative;
            }
        }
    }
}

// The S3MB cache is the one our own OSGB to S3MB road writes: the export
// follows the links that road wrote.
TEST_F(ExportEndToEnd, S3mbToB3dm)
{
    S3mbCache();
    ASSERT_FALSE(sS3mbProfile.empty());

    TestFolder out;
    const ConversionResult result = ConvertS3MBTo3DTiles(NerqUnicodeString(sS3mbProfile.c_str()), out.Unicode());
    EXPECT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());
    const TreeStats stats = CheckOutput(out, false);
    EXPECT_EQ(stats.b3dm, static_cast<int>(sTileSet.files.size()));
    // The S3MB tiles keep the feature ids of their vertices, so each gets its batch table.
    EXPECT_EQ(stats.withBatchTable, stats.b3dm);
}

// An S3MB description whose entries come without a box here and there: each
// folder is listed once, under its own url, and its volume holds its own box
// (or, without one, its root tile) but none of the other folders' boxes.
TEST_F(ExportEndToEnd, S3mbFoldersWithoutBoxesKeepTheirOwnVolumes)
{
    const TestFolder& cache = S3mbCache();
    const std::vector<std::string> urls = S3mbRootUrls();
    ASSERT_EQ(urls.size(), 3u);
    // Far apart from each other and from the tiles, one per axis.
    const auto farBox = [](size_t folder) {
        std::array<double, 3> centre{0, 0, 0};
        centre[folder] = 100000;
        return Box{{centre[0] - 10, centre[1] - 10, centre[2] - 10}, {centre[0] + 10, centre[1] + 10, centre[2] + 10}};
    };
    const auto holds = [](const Sphere& sphere, const std::array<double, 3>& point) {
        return std::hypot(point[0] - sphere.x, point[1] - sphere.y, point[2] - sphere.z) <= sphere.r * (1 + 1e-9) + 1e-6;
    };
    struct Case {
        const char* missing;
        std::array<bool, 3> boxed;
    };
    const Case cases[] = {{"none", {true, true, true}},    {"first", {false, true, true}},
                          {"middle", {true, false, true}}, {"last", {true, true, false}},
                          {"all", {false, false, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("boxes missing: ") + c.missing);
        std::vector<std::optional<Box>> boxes;
        for (size_t i = 0; i < urls.size(); ++i)
            boxes.push_back(c.boxed[i] ? std::optional<Box>(farBox(i)) : std::nullopt);
        cache.Write("cache.scp", S3mbDescription(boxes));
        TestFolder out;
        const ConversionResult result = ConvertS3MBTo3DTiles(cache.Unicode("cache.scp"), out.Unicode());
        EXPECT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());
        EXPECT_EQ(result.filesFailed, 0);

        rapidjson::Document tileset;
        tileset.Parse(ReadBytes(out.Path("tileset.json")).c_str());
        ASSERT_FALSE(tileset.HasParseError());
        std::map<std::string, Sphere> folders;
        for (const auto& child : tileset["root"]["children"].GetArray())
            EXPECT_TRUE(folders.emplace(child["content"]["url"].GetString(), ReadSphere(child)).second)
                << "listed twice: " << child["content"]["url"].GetString();
        ASSERT_EQ(folders.size(), urls.size());
        for (size_t i = 0; i < urls.size(); ++i) {
            const std::string url = std::filesystem::path(urls[i]).replace_extension(".json").generic_string();
            SCOPED_TRACE(url);
            const auto folder = folders.find(url);
            ASSERT_NE(folder, folders.end());
            rapidjson::Document folderJson;
            folderJson.Parse(ReadBytes(out.Path(url)).c_str());
            ASSERT_FALSE(folderJson.HasParseError());
            ExpectEncloses(folder->second, ReadSphere(folderJson["root"]), url);
            for (size_t j = 0; j < urls.size(); ++j) {
                if (!boxes[j])
                    continue;
                EXPECT_EQ(holds(folder->second, boxes[j]->min), i == j) << "box of folder " << j;
                EXPECT_EQ(holds(folder->second, boxes[j]->max), i == j) << "box of folder " << j;
            }
        }
        int b3dm = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(out.Path()))
            b3dm += entry.path().extension() == ".b3dm";
        EXPECT_EQ(b3dm, static_cast<int>(sTileSet.files.size()));
    }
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
