// OSGB to S3MB and on to 3D Tiles, next to OSGB to 3D Tiles directly, on a
// tile set like those users bring: six folders of five levels in a projected
// system, JPEG textures, finest files paging to files their producer never
// wrote. A viewer following the links from each output reaches every tile.
// On the S3MB road, which re-projects vertex by vertex, every vertex placed in
// Earth-centred coordinates through the tilesets' transforms, the glTF nodes
// and RTC_CENTER lands where PROJ puts its source, and every b3dm passes the
// Khronos validator. (The direct road places a tile's projected offsets in the
// local frame as they are, so it is held to its links here.)
#include "ColumnMatrix.h"
#include "S3MTestSupport.h"
#include "TileBytes.h"

#include <s3m/S3MBTool.h>
#include <tiles3d/ExportDrivers.h>

#include <testdata/LinkCheck.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using columnmatrix::Apply;
using columnmatrix::Identity;
using columnmatrix::Matrix;
using columnmatrix::Multiply;
using columnmatrix::Point;

constexpr const char* kCrs = "EPSG:4547"; // CGCS2000, 3-degree Gauss-Kruger zone at 114°E

Matrix ReadMatrix(const rapidjson::Value& object, const char* key)
{
    Matrix m = Identity();
    if (object.HasMember(key))
        for (rapidjson::SizeType i = 0; i < 16; ++i)
            m[i] = object[key][i].GetDouble();
    return m;
}

struct PlacedContent
{
    fs::path file;
    Matrix transform; // every tile transform above the content, nested tilesets included
};

void CollectTileset(const fs::path& tileset, const Matrix& above, std::vector<PlacedContent>& out);

void CollectTile(const rapidjson::Value& tile, const fs::path& folder, const Matrix& above,
                 std::vector<PlacedContent>& out)
{
    const Matrix placed = Multiply(above, ReadMatrix(tile, "transform"));
    if (tile.HasMember("content"))
        for (const char* key : {"uri", "url"})
            if (tile["content"].HasMember(key)) {
                const fs::path file = (folder / tile["content"][key].GetString()).lexically_normal();
                if (file.extension() == ".json")
                    CollectTileset(file, placed, out);
                else
                    out.push_back({file, placed});
            }
    if (tile.HasMember("children"))
        for (const auto& child : tile["children"].GetArray())
            CollectTile(child, folder, placed, out);
}

void CollectTileset(const fs::path& tileset, const Matrix& above, std::vector<PlacedContent>& out)
{
    rapidjson::Document doc;
    doc.Parse(ReadBytes(tileset.string()).c_str());
    ASSERT_FALSE(doc.HasParseError()) << tileset;
    CollectTile(doc["root"], tileset.parent_path(), above, out);
}

void CollectNode(const B3dmParts& parts, int index, const Matrix& above, std::vector<Point>& out)
{
    const rapidjson::Value& node = parts.gltf["nodes"][index];
    const Matrix placed = Multiply(above, ReadMatrix(node, "matrix"));
    if (node.HasMember("mesh"))
        for (const auto& primitive : parts.gltf["meshes"][node["mesh"].GetInt()]["primitives"].GetArray()) {
            const std::vector<float> positions = AccessorFloats(parts, primitive["attributes"]["POSITION"].GetInt());
            for (size_t v = 0; v + 2 < positions.size(); v += 3)
                out.push_back(Apply(placed, {positions[v], positions[v + 1], positions[v + 2]}));
        }
    if (node.HasMember("children"))
        for (const auto& child : node["children"].GetArray())
            CollectNode(parts, child.GetInt(), placed, out);
}

// Every vertex of a b3dm as a 3D Tiles client places it: glTF nodes, glTF's
// Y up turned to the tile's Z up, RTC_CENTER, then the tile transforms.
std::vector<Point> EarthCentredVertices(const PlacedContent& content)
{
    B3dmParts parts;
    ReadB3dm(ReadBytes(content.file.string()), parts);
    Point rtc{0, 0, 0};
    if (parts.featureTable.HasMember("RTC_CENTER"))
        for (int k = 0; k < 3; ++k)
            rtc[k] = parts.featureTable["RTC_CENTER"][k].GetDouble();
    std::vector<Point> yUp;
    if (parts.gltf.HasMember("scenes"))
        for (const auto& root :
             parts.gltf["scenes"][parts.gltf.HasMember("scene") ? parts.gltf["scene"].GetInt() : 0]["nodes"].GetArray())
            CollectNode(parts, root.GetInt(), Identity(), yUp);
    std::vector<Point> out;
    for (const Point& p : yUp)
        out.push_back(Apply(content.transform, {p[0] + rtc[0], -p[2] + rtc[1], p[1] + rtc[2]}));
    return out;
}

// The source file's vertices through PROJ into longitude and latitude, then
// onto the globe the exports use by default (a sphere, Z the polar axis).
std::vector<Point> SourceVertices(const std::string& osgb, const double position[3])
{
    std::vector<Point> projected = s3mtest::SceneVertices(osgb);
    for (Point& p : projected)
        for (int k = 0; k < 3; ++k)
            p[k] += position[k];
    std::vector<Point> out;
    for (const s3mtest::Geo& g : s3mtest::ProjInverse(kCrs, projected)) {
        const double r = s3mtest::kRadius + g.height, lon = g.lon * s3mtest::kDegree, lat = g.lat * s3mtest::kDegree;
        out.push_back({r * std::cos(lat) * std::cos(lon), r * std::cos(lat) * std::sin(lon), r * std::sin(lat)});
    }
    return out;
}

// The largest distance from a point of `from` to its nearest point of `to`.
double FarthestFromNearest(const std::vector<Point>& from, const std::vector<Point>& to)
{
    double worst = 0;
    for (const Point& p : from) {
        double nearest = 1e300;
        for (const Point& q : to)
            nearest = std::min(nearest, std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]));
        worst = std::max(worst, nearest);
    }
    return worst;
}

TEST(OsgbS3mbTilesRoundTrip, EveryTileIsReachedAndLandsWherePROJPutsItsSource)
{
    testdata::TempFolder temp;
    testdata::OsgbTileSetOptions options;
    options.folder = temp.path + "/osgb";
    options.folderCount = 6;
    options.depth = 4;
    options.childrenPerTile = 1;
    options.trianglesPerFile = 8;
    options.largeTile = false;
    options.textureSize = 4;
    options.jpegFiles = true;
    options.unwrittenFinerFiles = true;
    options.tileSize = 60.0;
    options.position[0] = 438000.0;
    options.position[1] = 4420000.0;
    options.position[2] = 20.0;
    options.coordinateSystem = kCrs;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;

    S3MBTool tool;
    const ConversionResult cache =
        tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString((temp.path + "/s3mb").c_str()));
    ASSERT_TRUE(cache.ok) << (cache.failures.empty() ? "" : cache.failures.front());
    const testdata::LinkReport cacheLinks = testdata::CheckLinks(temp.path + "/s3mb", cache.profilePath);
    EXPECT_TRUE(cacheLinks.Clean()) << cacheLinks.Describe();
    EXPECT_EQ(cacheLinks.ReachedWithExtension(".s3mb"), set.files.size());

    struct Road
    {
        const char* name;
        ConversionResult result;
        const char* folder;
        bool placedByVertex;
    };
    const Road roads[] = {
        {"OSGB to S3MB to 3D Tiles",
         ConvertS3MBTo3DTiles(NerqUnicodeString(cache.profilePath.c_str()), NerqUnicodeString((temp.path + "/tiles").c_str())),
         "/tiles", true},
        {"OSGB to 3D Tiles",
         ConvertOSGBTo3DTiles(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString((temp.path + "/direct").c_str())),
         "/direct", false},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(road.result.ok) << (road.result.failures.empty() ? "" : road.result.failures.front());
        const std::string output = temp.path + road.folder;
        const testdata::LinkReport links = testdata::CheckLinks(output, "tileset.json");
        EXPECT_TRUE(links.Clean()) << links.Describe();
        EXPECT_EQ(links.ReachedWithExtension(".b3dm"), set.files.size());

        std::vector<PlacedContent> contents;
        CollectTileset(output + "/tileset.json", Identity(), contents);
        ASSERT_EQ(contents.size(), set.files.size());
        if (!road.placedByVertex)
            continue;
        for (const PlacedContent& content : contents) {
            const fs::path relative = content.file.lexically_relative(output);
            SCOPED_TRACE(relative.string());
            const fs::path source = fs::path(temp.path + "/osgb") / fs::path(relative).replace_extension(".osgb");
            ASSERT_TRUE(fs::exists(source));
            const std::vector<Point> got = EarthCentredVertices(content);
            const std::vector<Point> expected = SourceVertices(source.string(), options.position);
            ASSERT_FALSE(got.empty());
            EXPECT_LT(FarthestFromNearest(got, expected), 0.01) << "a vertex lands away from every source vertex";
            EXPECT_LT(FarthestFromNearest(expected, got), 0.01) << "a source vertex is missing";
            std::string report;
            EXPECT_TRUE(ValidateWithKhronos(content.file.string(), &report)) << report;
        }
    }
}

} // namespace
