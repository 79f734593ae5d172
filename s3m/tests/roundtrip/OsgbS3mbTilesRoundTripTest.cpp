// OSGB to S3MB and on to 3D Tiles gives the tiles that OSGB to 3D Tiles gives
// directly: every b3dm of both roads holds the same vertices (within 1 cm,
// with the tileset's and the glTF nodes' placements applied) and passes the
// Khronos validator.
#include <s3m/S3MBTool.h>
#include <tiles3d/ExportDrivers.h>

#include "ColumnMatrix.h"
#include "TileBytes.h"

#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace {

using columnmatrix::Apply;
using columnmatrix::Identity;
using columnmatrix::Matrix;
using columnmatrix::Multiply;
using columnmatrix::Point;

Matrix ReadMatrix(const rapidjson::Value& object, const char* key)
{
    Matrix m = Identity();
    if (object.HasMember(key))
        for (rapidjson::SizeType i = 0; i < 16; ++i)
            m[i] = object[key][i].GetDouble();
    return m;
}

void CollectNode(const B3dmParts& parts, int index, const Matrix& parent, std::vector<Point>& out)
{
    const rapidjson::Value& node = parts.gltf["nodes"][index];
    const Matrix world = Multiply(parent, ReadMatrix(node, "matrix"));
    if (node.HasMember("mesh"))
        for (const auto& primitive : parts.gltf["meshes"][node["mesh"].GetInt()]["primitives"].GetArray()) {
            const rapidjson::Value& accessor = parts.gltf["accessors"][primitive["attributes"]["POSITION"].GetInt()];
            const rapidjson::Value& view = parts.gltf["bufferViews"][accessor["bufferView"].GetInt()];
            const size_t offset = view["byteOffset"].GetUint() +
                                  (accessor.HasMember("byteOffset") ? accessor["byteOffset"].GetUint() : 0);
            const size_t stride = view.HasMember("byteStride") ? view["byteStride"].GetUint() : 12;
            for (rapidjson::SizeType i = 0; i < accessor["count"].GetUint(); ++i) {
                float v[3];
                std::memcpy(v, parts.bin.data() + offset + i * stride, sizeof v);
                out.push_back(Apply(world, {v[0], v[1], v[2]}));
            }
        }
    if (node.HasMember("children"))
        for (const auto& child : node["children"].GetArray())
            CollectNode(parts, child.GetInt(), world, out);
}

// Every vertex of a b3dm, Earth-centred through the tileset's transform.
std::vector<Point> TileVertices(const std::string& path, const Matrix& tileset)
{
    B3dmParts parts;
    ReadB3dm(ReadBytes(path), parts);
    std::vector<Point> out;
    for (const auto& root : parts.gltf["scenes"][parts.gltf.HasMember("scene") ? parts.gltf["scene"].GetInt() : 0]["nodes"].GetArray())
        CollectNode(parts, root.GetInt(), tileset, out);
    return out;
}

Matrix TilesetTransform(const std::string& folder)
{
    rapidjson::Document tileset;
    tileset.Parse(ReadBytes(folder + "/tileset.json").c_str());
    return ReadMatrix(tileset["root"], "transform");
}

std::map<std::string, std::string> B3dmFiles(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".b3dm")
            files[fs::relative(entry.path(), folder).replace_extension().string()] = entry.path().string();
    return files;
}

TEST(OsgbS3mbTilesRoundTrip, GivesTheTilesOfTheDirectRoad)
{
    testdata::TempFolder temp;
    testdata::OsgbTileSetOptions options;
    options.folder = temp.path + "/osgb";
    options.folderCount = 2;
    options.depth = 1;
    options.childrenPerTile = 2;
    options.trianglesPerFile = 32;
    options.largeTile = false;
    options.textureSize = 4;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;

    const ConversionResult direct =
        ConvertOSGBTo3DTiles(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString((temp.path + "/direct").c_str()));
    ASSERT_TRUE(direct.ok) << (direct.failures.empty() ? "" : direct.failures.front());
    S3MBTool tool;
    const ConversionResult cache =
        tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString((temp.path + "/s3mb").c_str()));
    ASSERT_TRUE(cache.ok) << (cache.failures.empty() ? "" : cache.failures.front());
    const ConversionResult tiles = ConvertS3MBTo3DTiles(NerqUnicodeString(cache.profilePath.c_str()),
                                                        NerqUnicodeString((temp.path + "/tiles").c_str()));
    ASSERT_TRUE(tiles.ok) << (tiles.failures.empty() ? "" : tiles.failures.front());

    const auto directFiles = B3dmFiles(temp.path + "/direct");
    const auto roundFiles = B3dmFiles(temp.path + "/tiles");
    ASSERT_EQ(directFiles.size(), set.files.size());
    ASSERT_EQ(roundFiles.size(), directFiles.size());
    const Matrix directFrame = TilesetTransform(temp.path + "/direct");
    const Matrix roundFrame = TilesetTransform(temp.path + "/tiles");
    for (const auto& [name, path] : directFiles) {
        SCOPED_TRACE(name);
        ASSERT_EQ(roundFiles.count(name), 1u);
        const std::vector<Point> expected = TileVertices(path, directFrame);
        const std::vector<Point> got = TileVertices(roundFiles.at(name), roundFrame);
        ASSERT_FALSE(got.empty());
        double worst = 0;
        for (const Point& p : got) {
            double nearest = 1e300;
            for (const Point& q : expected)
                nearest = std::min(nearest, std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]));
            worst = std::max(worst, nearest);
        }
        EXPECT_LT(worst, 0.01);
        std::string report;
        EXPECT_TRUE(ValidateWithKhronos(roundFiles.at(name), &report)) << report;
    }
}

} // namespace
