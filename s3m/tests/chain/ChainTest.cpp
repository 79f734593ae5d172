// Our own chain: a generated OSGB tile set exported to 3D Tiles, converted to
// S3MB, and exported to 3D Tiles again. Every glb passes the Khronos
// validator, positions match the first export's within 1 mm, textures keep
// their size and pixels (within what JPEG loses on the way), and points
// come back each once with their colours.
#include <s3m/S3MBTool.h>

#include <testdata/LinkCheck.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>
#include <testdata/TileContent.h>
#include <tiles3d/ExportDrivers.h>

#include "TileBytes.h"

#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

// Converts a std::string into the string type the conversion calls take.
NerqUnicodeString U(const std::string& text)
{
    return NerqUnicodeString().FromStd(text);
}

// Content gathers data across every file read into it. colors grows only for primitives with
// COLOR_0, so colors.size() equals positions.size() only when every primitive had colours.
struct Content
{
    std::vector<std::array<double, 3>> positions;
    std::vector<std::array<int, 4>> colors; // per position, when the primitive has COLOR_0
    std::vector<QImage> images;
};

// Reads the 32-bit word at `offset` and reinterprets its bits as a float through memcpy.
float FloatAt(const std::string& bin, std::size_t offset)
{
    const std::uint32_t bits = U32At(bin, offset);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Positions (and colours) of every primitive and every image of a b3dm, read
// from its glTF JSON and BIN chunk; nodes carry no matrices in our exports.
void ReadContent(const std::string& path, Content& content)
{
    B3dmParts parts;
    ReadB3dm(ReadBytes(path), parts);
    const rapidjson::Value& gltf = parts.gltf;
    // The byte start is the bufferView's byteOffset plus the accessor's, each 0 when absent. A
    // stride of 0 means tightly packed. The lambda returns the componentType so the caller can
    // choose how to read.
    auto view = [&](int accessor, std::size_t& offset, std::size_t& stride, int& count) {
        const rapidjson::Value& a = gltf["accessors"][accessor];
        const rapidjson::Value& v = gltf["bufferViews"][a["bufferView"].GetInt()];
        offset = (v.HasMember("byteOffset") ? v["byteOffset"].GetUint() : 0) +
                 (a.HasMember("byteOffset") ? a["byteOffset"].GetUint() : 0);
        stride = v.HasMember("byteStride") ? v["byteStride"].GetUint() : 0;
        count = a["count"].GetInt();
        return a["componentType"].GetInt();
    };
    for (const auto& mesh : gltf["meshes"].GetArray())
        for (const auto& primitive : mesh["primitives"].GetArray()) {
            std::size_t offset, stride;
            int count;
            view(primitive["attributes"]["POSITION"].GetInt(), offset, stride, count);
            for (int i = 0; i < count; ++i) {
                // Tightly packed positions take 12 bytes each, three floats.
                const std::size_t at = offset + i * (stride ? stride : 12);
                content.positions.push_back({FloatAt(parts.bin, at), FloatAt(parts.bin, at + 4), FloatAt(parts.bin, at + 8)});
            }
            if (!primitive["attributes"].HasMember("COLOR_0"))
                continue;
            // COLOR_0 may be VEC3 or VEC4. Alpha stays 255 when only three channels are read.
            const int type = view(primitive["attributes"]["COLOR_0"].GetInt(), offset, stride, count);
            const bool four = std::string(gltf["accessors"][primitive["attributes"]["COLOR_0"].GetInt()]["type"].GetString()) == "VEC4";
            const int n = four ? 4 : 3;
            for (int i = 0; i < count; ++i) {
                std::array<int, 4> c{0, 0, 0, 255};
                for (int k = 0; k < n; ++k)
                    c[k] = type == 5121 ? static_cast<unsigned char>(parts.bin[offset + i * (stride ? stride : n) + k])
                                        : static_cast<int>(std::lround(FloatAt(parts.bin, offset + i * (stride ? stride : 4 * n) + 4 * k) * 255));
                content.colors.push_back(c);
            }
        }
    // Each image is decoded from its bufferView with Qt and converted to RGBA8888, so every later
    // pixel comparison sees one format.
    if (gltf.HasMember("images"))
        for (const auto& image : gltf["images"].GetArray()) {
            const rapidjson::Value& v = gltf["bufferViews"][image["bufferView"].GetInt()];
            const std::size_t offset = v.HasMember("byteOffset") ? v["byteOffset"].GetUint() : 0;
            QImage decoded;
            decoded.loadFromData(reinterpret_cast<const uchar*>(parts.bin.data() + offset), int(v["byteLength"].GetUint()));
            content.images.push_back(decoded.convertToFormat(QImage::Format_RGBA8888));
        }
}

// Despite the name, this collects files of any given extension, including .pnts. Sorting makes the
// order the same on every run.
std::vector<std::string> B3dmFiles(const std::string& folder, const std::string& ext = ".b3dm")
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ext)
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

using Key = std::array<long long, 3>;
// Rounds each coordinate to a 1 cm cell; x = 1.234 falls in cell 123.
Key Cell(const std::array<double, 3>& p)
{
    return {std::llround(p[0] * 100), std::llround(p[1] * 100), std::llround(p[2] * 100)};
}

// Whether every position has one of `reference` within 1 mm.
int CountFar(const std::vector<std::array<double, 3>>& positions, const std::vector<std::array<double, 3>>& reference)
{
    // A point within 1 mm of a reference point lies at most one 1 cm cell away on each axis, so
    // searching the 27 neighbouring cells finds every such match. The function returns the count
    // of points with no match; 0 means all matched.
    std::map<Key, std::vector<std::array<double, 3>>> grid;
    for (const auto& p : reference)
        grid[Cell(p)].push_back(p);
    int far = 0;
    for (const auto& p : positions) {
        bool near = false;
        const Key c = Cell(p);
        for (long long dx = -1; dx <= 1 && !near; ++dx)
            for (long long dy = -1; dy <= 1 && !near; ++dy)
                for (long long dz = -1; dz <= 1 && !near; ++dz) {
                    const auto found = grid.find({c[0] + dx, c[1] + dy, c[2] + dz});
                    if (found == grid.end())
                        continue;
                    for (const auto& q : found->second)
                        near = near || std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) <= 1e-3;
                }
        far += near ? 0 : 1;
    }
    return far;
}

// A file is a root tile when its stem equals its folder's name, e.g. Tile_a/Tile_a.b3dm.
bool IsRootTile(const std::string& path)
{
    // The generator names finer files after their root with a level suffix.
    return fs::path(path).stem() == fs::path(path).parent_path().filename();
}

class Chain : public ::testing::Test
{
protected:
    testdata::TempFolder temp;
    testdata::OsgbTileSet set;

    // Generates an OSGB set into temp/osgb: 2 folders, depth 2, 2 children per tile and 16
    // triangles per file. Gradients are not added by `largeTile`. A failure here aborts the test.
    void SetUp() override
    {
        testdata::OsgbTileSetOptions options;
        options.folder = temp.path + "/osgb";
        options.folderCount = 2;
        options.depth = 2;
        options.childrenPerTile = 2;
        options.trianglesPerFile = 16;
        options.largeTile = false;
        std::string error;
        ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    }

    // The first export's tileset to S3MB (in the first export's frame, at the
    // tile set's position) and on to 3D Tiles again in "again"; a viewer
    // following the links of each output reaches every file written.
    void ConvertOnward(const ConversionResult& first)
    {
        // Each step asserts. A failure therefore returns from this helper with a fatal failure
        // set, which the tests check through HasFatalFailure before reading outputs.
        ASSERT_TRUE(first.ok);
        ExpectLinksReachEverything(fs::path(first.profilePath).parent_path().string(), first.profilePath);
        S3MBTool tool;
        const ConversionResult s3mb = tool.ConvertTilesetToS3M(U(first.profilePath), U(temp.path + "/s3mb/"),
                                                               NerqPoint3D(116.3, 39.9, 50.0), false, false);
        ASSERT_TRUE(s3mb.ok) << (s3mb.failures.empty() ? "" : s3mb.failures.front());
        ExpectLinksReachEverything(temp.path + "/s3mb", s3mb.profilePath);
        const ConversionResult second = ConvertS3MBTo3DTiles(U(s3mb.profilePath), U(temp.path + "/again/"));
        ASSERT_TRUE(second.ok) << (second.failures.empty() ? "" : second.failures.front());
        // The last check starts from the "again" folder's tileset.json, because the second
        // export's result path is not used here.
        ExpectLinksReachEverything(temp.path + "/again", "tileset.json");
    }

    static void ExpectLinksReachEverything(const std::string& folder, const std::string& start)
    {
        const testdata::LinkReport links = testdata::CheckLinks(folder, start);
        EXPECT_TRUE(links.Clean()) << folder << "\n" << links.Describe();
    }
};

// Positions must match in both directions within 1 mm. Otherwise an extra or a missing vertex in
// "again" would go unnoticed.
TEST_F(Chain, ModelsComeBackWhereTheFirstExportPutThem)
{
    ConvertOnward(ConvertOSGBTo3DTiles(U(set.profilePath), U(temp.path + "/3dtiles/")));
    if (HasFatalFailure())
        return;

    Content before, after;
    for (const std::string& file : B3dmFiles(temp.path + "/3dtiles"))
        if (!IsRootTile(file))  // replaced by their children: their files show the children's level
            ReadContent(file, before);
    const std::vector<std::string> again = B3dmFiles(temp.path + "/again");
    ASSERT_FALSE(again.empty());
    for (const std::string& file : again) {
        std::string report;
        EXPECT_TRUE(ValidateWithKhronos(file, &report)) << file << "\n" << report;
        ReadContent(file, after);
    }
    ASSERT_FALSE(after.positions.empty());
    EXPECT_EQ(CountFar(after.positions, before.positions), 0);
    EXPECT_EQ(CountFar(before.positions, after.positions), 0);

    ASSERT_FALSE(after.images.empty());
    // Each output texture is matched to the same-size original with the smallest mean absolute RGB
    // difference per channel, and that difference must be at most 8 of 255. Alpha is ignored. If
    // no original has the same size, best stays 1e9 and the expectation fails.
    for (const QImage& image : after.images) {
        double best = 1e9;
        for (const QImage& original : before.images) {
            if (original.size() != image.size())
                continue;
            double sum = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb a = image.pixel(x, y), b = original.pixel(x, y);
                    sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
                }
            best = std::min(best, sum / (3.0 * image.width() * image.height()));
        }
        EXPECT_LE(best, 8.0) << "no texture of the first export matches one of " << image.width() << "x"
                             << image.height();
    }
}

using Point = std::array<long long, 6>; // position in 0.1 mm, then red, green, blue

TEST_F(Chain, PointsComeBackOnceWithTheirColours)
{
    ConvertOnward(ConvertOSGBToPnts(U(set.profilePath), U(temp.path + "/pnts/")));
    if (HasFatalFailure())
        return;

    // Sets: the glTF writer merges points of one tile that are equal in
    // place and colour.
    std::set<Point> before, after;
    // Positions are kept in 0.1 mm steps (×1e4) beside RGB. The pnts of the first export and the
    // b3dm of "again" thus compare as equal sets.
    for (const std::string& file : B3dmFiles(temp.path + "/pnts", ".pnts")) {
        if (IsRootTile(file))  // replaced by their children
            continue;
        testdata::PointCloud points;
        std::string error;
        ASSERT_TRUE(testdata::ReadPnts(ReadBytes(file), points, error)) << file << ": " << error;
        // Points without colours are white.
        const bool colored = points.colours.size() == std::size_t(points.count) * 4;
        for (std::uint32_t i = 0; i < points.count; ++i)
            before.insert({std::llround(points.positions[3 * i] * 1e4), std::llround(points.positions[3 * i + 1] * 1e4),
                           std::llround(points.positions[3 * i + 2] * 1e4), colored ? points.colours[4 * i] : 255,
                           colored ? points.colours[4 * i + 1] : 255, colored ? points.colours[4 * i + 2] : 255});
    }
    for (const std::string& file : B3dmFiles(temp.path + "/again")) {
        std::string report;
        EXPECT_TRUE(ValidateWithKhronos(file, &report)) << file << "\n" << report;
        Content content;
        ReadContent(file, content);
        // Colours count only when every position has one, which happens only when every primitive
        // in the file carried COLOR_0.
        const bool colored = content.colors.size() == content.positions.size();
        for (std::size_t i = 0; i < content.positions.size(); ++i)
            after.insert({std::llround(content.positions[i][0] * 1e4), std::llround(content.positions[i][1] * 1e4),
                          std::llround(content.positions[i][2] * 1e4), colored ? content.colors[i][0] : 255,
                          colored ? content.colors[i][1] : 255, colored ? content.colors[i][2] : 255});
    }
    // A non-empty `before` keeps two empty sets from passing as equal.
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before);
}

} // namespace
