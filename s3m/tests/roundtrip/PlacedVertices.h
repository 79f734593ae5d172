// Where the vertices of converted tiles land, as a 3D Tiles client places
// them, and where PROJ places the vertices of their sources, Earth-centred on
// the WGS84 ellipsoid: for tests that hold a converter's output to its source.
#pragma once

#include "ColumnMatrix.h"
#include "S3MTestSupport.h"
#include "TileBytes.h"

#include <tiles3d/ExportGlobals.h>

#include <testdata/OsgbTileSet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace placedvertices {

namespace fs = std::filesystem;
using columnmatrix::Apply;
using columnmatrix::Identity;
using columnmatrix::Matrix;
using columnmatrix::Multiply;
using columnmatrix::Point;

// CGCS2000, the 3-degree Gauss-Kruger zone at 114°E.
constexpr const char* kProjectedSystem = "EPSG:4547";

// A small set in that system as photogrammetry exports it: `folderCount`
// folders of five levels of one tile each, JPEG textures, the finest tiles
// naming finer files that were never written.
inline testdata::OsgbTileSetOptions ProjectedSetOptions(const std::string& folder, int folderCount)
{
    testdata::OsgbTileSetOptions options;
    options.folder = folder;
    options.folderCount = folderCount;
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
    options.coordinateSystem = kProjectedSystem;
    return options;
}

inline Matrix ReadMatrix(const rapidjson::Value& object, const char* key)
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

inline void CollectTileset(const fs::path& tileset, const Matrix& above, std::vector<PlacedContent>& out);

inline void CollectTile(const rapidjson::Value& tile, const fs::path& folder, const Matrix& above,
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

inline void CollectTileset(const fs::path& tileset, const Matrix& above, std::vector<PlacedContent>& out)
{
    rapidjson::Document doc;
    doc.Parse(ReadBytes(tileset.string()).c_str());
    ASSERT_FALSE(doc.HasParseError()) << tileset;
    CollectTile(doc["root"], tileset.parent_path(), above, out);
}

inline void CollectNode(const B3dmParts& parts, int index, const Matrix& above, std::vector<Point>& out)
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
inline std::vector<Point> EarthCentredVertices(const PlacedContent& content)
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

// Where PROJ puts projected points (easting, northing, height in `crs`),
// Earth-centred on the WGS84 ellipsoid (EPSG:4978).
inline std::vector<Point> ProjectedToEarthCentred(const std::vector<Point>& projected, const char* crs)
{
    std::vector<Point> out;
    for (const s3mtest::Geo& g : s3mtest::ProjInverse(crs, projected))
        out.push_back(s3mtest::ProjEarthCentred::Get().Forward({g.lon, g.lat, g.height}));
    return out;
}

// The source file's vertices, moved by the position, where PROJ puts them.
inline std::vector<Point> SourceVertices(const std::string& osgb, const char* crs, const double position[3])
{
    std::vector<Point> projected = s3mtest::SceneVertices(osgb);
    for (Point& p : projected)
        for (int k = 0; k < 3; ++k)
            p[k] += position[k];
    return ProjectedToEarthCentred(projected, crs);
}

// For a test's life the 3D Tiles export places tiles on the WGS84 ellipsoid
// ("ENU" checked), as those who publish a cache for a web globe choose.
struct ExportOnTheEllipsoid
{
    ExportOnTheEllipsoid() { UseWGS84Ellipsoid = true; }
    ~ExportOnTheEllipsoid() { UseWGS84Ellipsoid = false; }
};

// The largest distance from a point of `from` to its nearest point of `to`.
inline double FarthestFromNearest(const std::vector<Point>& from, const std::vector<Point>& to)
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

} // namespace placedvertices
