// 3D Tiles to S3MB (with NEU) and back to 3D Tiles (on the ellipsoid): every
// link of both outputs resolves, every tile written is reached, and every
// vertex comes back within 1 cm of where it was. Positions on both sides are
// worked out here into Earth-centred coordinates by following every link from
// tileset.json (tile transforms, RTC centres, glTF node matrices, Y up), so no
// converter checks itself. Colours are followed likewise: a vertex shows its
// material's base colour times its COLOR_0 (alpha only where the material
// blends), a point its pnts colour.
#include <s3m/S3MBTool.h>

#include <testdata/GltfTiles.h>
#include <testdata/LinkCheck.h>
#include <testdata/TempFolder.h>
#include <testdata/TileContent.h>
#include <tiles3d/ExportDrivers.h>
#include <tiles3d/ExportGlobals.h>

#include "ColumnMatrix.h"
#include "ContentFixtures.h"
#include "ProjEcef.h"
#include "TileBytes.h"
#include "TilesetFixtures.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace tilesroundtrip {

using columnmatrix::Apply;
using columnmatrix::Matrix;
using columnmatrix::Multiply;
using columnmatrix::Point;
using columnmatrix::Translation;
const Matrix kIdentity = columnmatrix::Identity();

// Copies the first 16 numbers of a JSON array into a Matrix in array order, which matches the
// column-major layout that glTF and 3D Tiles use for matrices; entries past the sixteenth are
// ignored.
Matrix Numbers16(const rapidjson::Value& array)
{
    Matrix m{};
    for (rapidjson::SizeType i = 0; i < 16; ++i)
        m[i] = array[i].GetDouble();
    return m;
}

// A glTF node's matrix, or its translation, rotation (quaternion) and scale.
Matrix NodeMatrix(const rapidjson::Value& node)
{
    // A "matrix" member wins outright; any translation, rotation or scale beside it is not read.
    if (node.HasMember("matrix"))
        return Numbers16(node["matrix"]);
    Matrix m = kIdentity;
    if (node.HasMember("rotation")) {
        const auto& q = node["rotation"];
        const double x = q[0].GetDouble(), y = q[1].GetDouble(), z = q[2].GetDouble(), w = q[3].GetDouble();
        // The unit quaternion's rotation, written one column per source row: for example, rotation
        // [0,0,0,1] gives the identity, and a quarter turn about Z sends the first column to
        // (0,1,0).
        m = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),     0,
             2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),     0,
             2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y), 0,
             0,                       0,                       0,                       1};
    }
    // Multiplying column k by scale[k] gives rotation times scale, so the scale acts first on the
    // point.
    if (node.HasMember("scale"))
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                m[column * 4 + row] *= node["scale"][column].GetDouble();
    // The translation goes into the fourth column, completing translation × rotation × scale, the
    // glTF node order.
    if (node.HasMember("translation"))
        for (int k = 0; k < 3; ++k)
            m[12 + k] = node["translation"][k].GetDouble();
    return m;
}

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string, which
// the size checks of the readers then reject.
std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Colour = std::array<double, 4>; // RGBA, 0 to 1
// The neutral colour used when a primitive has no material, a material gives no factor, or a point
// has no colour.
const Colour kWhite = {1, 1, 1, 1};

// What following a tileset gathers; positions and colours are parallel arrays, and contents holds
// canonical paths so one file reached by two spellings counts once.
struct Followed
{
    std::vector<Point> positions; // Earth-centred
    std::vector<Colour> colours;  // one per position
    std::set<fs::path> contents;  // every tile file reached
};

// The base colour of a glTF 2.0 material, in the metallic-roughness or the
// specular-glossiness form; white when there is none.
Colour MaterialColour(const rapidjson::Value& gltf, const rapidjson::Value& primitive)
{
    Colour colour = kWhite;
    if (!primitive.HasMember("material"))
        return colour;
    // The material is looked up by the primitive's index into the top-level "materials" array.
    const rapidjson::Value& material = gltf["materials"][primitive["material"].GetInt()];
    const rapidjson::Value* factor = nullptr;
    // The metallic-roughness baseColorFactor is preferred; the specular-glossiness diffuseFactor
    // is used only when the former is absent.
    if (material.HasMember("pbrMetallicRoughness") && material["pbrMetallicRoughness"].HasMember("baseColorFactor"))
        factor = &material["pbrMetallicRoughness"]["baseColorFactor"];
    else if (material.HasMember("extensions") &&
             material["extensions"].HasMember("KHR_materials_pbrSpecularGlossiness") &&
             material["extensions"]["KHR_materials_pbrSpecularGlossiness"].HasMember("diffuseFactor"))
        factor = &material["extensions"]["KHR_materials_pbrSpecularGlossiness"]["diffuseFactor"];
    if (factor != nullptr)
        for (int k = 0; k < 4; ++k)
            colour[k] = (*factor)[k].GetDouble();
    return colour;
}

// The b3dm's glTF positions through its nodes, Y or X up turned to Z up, the
// RTC centre (of the feature table or CESIUM_RTC) and the tile's transforms. Read leniently: inputs come from other tools.
void ReadModelContent(const fs::path& file, const Matrix& tile, char upAxis, Followed& out)
{
    // Files shorter than the 28-byte b3dm header, or with another magic, stop this tile's reading
    // with a fatal failure.
    const std::string bytes = FileBytes(file);
    ASSERT_GE(bytes.size(), 28u) << file;
    ASSERT_EQ(bytes.substr(0, 4), "b3dm") << file;
    // The header's four table lengths (feature JSON, feature binary, batch JSON, batch binary) sit
    // at bytes 12 to 27; the embedded GLB begins after all four tables.
    const std::size_t featureJson = U32At(bytes, 12), featureBinary = U32At(bytes, 16);
    const std::size_t glb = 28 + featureJson + featureBinary + U32At(bytes, 20) + U32At(bytes, 24);
    rapidjson::Document feature;
    // A feature table that does not parse, or has no RTC_CENTER array, leaves the centre at the
    // origin rather than failing.
    feature.Parse(bytes.substr(28, featureJson).c_str());
    Point rtc{0, 0, 0};
    if (!feature.HasParseError() && feature.IsObject() && feature.HasMember("RTC_CENTER") &&
        feature["RTC_CENTER"].IsArray())
        for (int k = 0; k < 3; ++k)
            rtc[k] = feature["RTC_CENTER"][k].GetDouble();
    ASSERT_EQ(bytes.substr(glb, 4), "glTF") << file;
    B3dmParts parts;
    // The GLB header is 12 bytes and the JSON chunk has an 8-byte header (length, type), so the
    // JSON text starts at glb + 20 and its length is read at glb + 12.
    const std::size_t jsonLength = U32At(bytes, glb + 12);
    parts.gltf.Parse(bytes.substr(glb + 20, jsonLength).c_str());
    ASSERT_FALSE(parts.gltf.HasParseError()) << file;
    const std::size_t bin = glb + 20 + jsonLength;
    // The BIN chunk follows the JSON chunk; its length is at bin and its data at bin + 8, and a
    // GLB without one leaves the buffer empty.
    if (bin + 8 <= bytes.size())
        parts.bin = bytes.substr(bin + 8, U32At(bytes, bin));
    const rapidjson::Value& gltf = parts.gltf;
    // A CESIUM_RTC centre is added to any feature-table centre, so content carrying both is
    // shifted by their sum.
    if (gltf.HasMember("extensions") && gltf["extensions"].HasMember("CESIUM_RTC"))
        for (int k = 0; k < 3; ++k)
            rtc[k] += gltf["extensions"]["CESIUM_RTC"]["center"][k].GetDouble();
    // Column-major turns to Z up: for Y up, (x, y, z) becomes (x, −z, y), so glTF (1,2,3) lands at
    // (1,−3,2); for X up, (x, y, z) becomes (−z, y, x); Z up needs no turn.
    const Matrix upTurn = upAxis == 'Y'   ? Matrix{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}
                          : upAxis == 'X' ? Matrix{0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}
                                          : kIdentity;
    // Order of application to a node-space point: node matrices, then the up turn, then the RTC
    // shift, then the accumulated tile transforms.
    const Matrix outer = Multiply(tile, Multiply(Translation(rtc[0], rtc[1], rtc[2]), upTurn));
    // Depth-first walk of the node tree; each node's matrix is post-multiplied onto its parent's,
    // and std::function lets the lambda call itself.
    std::function<void(int, const Matrix&)> visit = [&](int index, const Matrix& above) {
        const rapidjson::Value& node = gltf["nodes"][index];
        const Matrix m = Multiply(above, NodeMatrix(node));
        if (node.HasMember("mesh"))
            for (const auto& primitive : gltf["meshes"][node["mesh"].GetInt()]["primitives"].GetArray()) {
                const rapidjson::Value& attributes = primitive["attributes"];
                const std::vector<float> p = AccessorFloats(parts, attributes["POSITION"].GetInt());
                std::vector<float> vertexColours;
                std::size_t width = 0;
                if (attributes.HasMember("COLOR_0")) {
                    const int accessor = attributes["COLOR_0"].GetInt();
                    // Colour accessors are taken as three channels unless typed VEC4; with three,
                    // alpha keeps the material's value.
                    width = std::string(gltf["accessors"][accessor]["type"].GetString()) == "VEC4" ? 4 : 3;
                    vertexColours = AccessorFloats(parts, accessor);
                }
                const Colour base = MaterialColour(gltf, primitive);
                // Alpha shows only where the material blends; opaque drawing ignores it.
                const bool blended = primitive.HasMember("material") &&
                                     gltf["materials"][primitive["material"].GetInt()].HasMember("alphaMode") &&
                                     std::string(gltf["materials"][primitive["material"].GetInt()]["alphaMode"]
                                                     .GetString()) == "BLEND";
                // Every vertex of the POSITION accessor is kept, referenced by the indices or not,
                // and a trailing partial triple is dropped.
                for (std::size_t i = 0; i + 2 < p.size(); i += 3) {
                    out.positions.push_back(Apply(m, {p[i], p[i + 1], p[i + 2]}));
                    Colour c = base;
                    // A vertex's colour multiplies the base channel by channel, only when its
                    // whole entry lies inside the accessor: base (1, 0.5, 1, 0.8) times COLOR_0
                    // (0.5, 1, 1) gives (0.5, 0.5, 1, 0.8).
                    for (std::size_t k = 0; k < width && (i / 3 + 1) * width <= vertexColours.size(); ++k)
                        c[k] *= vertexColours[i / 3 * width + k];
                    // Non-blended materials always report alpha 1, so a stored alpha that drawing
                    // ignores cannot make colours differ.
                    c[3] = blended ? c[3] : 1.0;
                    out.colours.push_back(c);
                }
            }
        if (node.HasMember("children"))
            for (const auto& child : node["children"].GetArray())
                visit(child.GetInt(), m);
    };
    // With no "scene" member, scene 0 is walked; nodes outside the chosen scene are not reached.
    const int scene = gltf.HasMember("scene") ? gltf["scene"].GetInt() : 0;
    for (const auto& root : gltf["scenes"][scene]["nodes"].GetArray())
        visit(root.GetInt(), outer);
}

// Point tiles get only the tile transforms: no up turn applies, since pnts content is not glTF.
void ReadPointContent(const fs::path& file, const Matrix& tile, Followed& out)
{
    testdata::PointCloud points;
    std::string error;
    // Read as a client reads it: the public samples among the sources predate the tables' alignment.
    ASSERT_TRUE(testdata::ReadPnts(FileBytes(file), points, error, testdata::TableAlignment::NotRequired))
        << file << ": " << error;
    ASSERT_GT(points.count, 0u) << file;
    for (std::uint32_t i = 0; i < points.count; ++i) {
        out.positions.push_back(
            Apply(tile, {points.positions[3 * i], points.positions[3 * i + 1], points.positions[3 * i + 2]}));
        Colour c = kWhite;
        // Colours come as four bytes per point scaled to 0 to 1 (128 becomes about 0.502); points
        // without a full entry stay white.
        if (points.colours.size() >= 4 * (i + 1))
            for (int k = 0; k < 4; ++k)
                c[k] = points.colours[4 * i + k] / 255.0;
        out.colours.push_back(c);
    }
}

// Declared ahead because a tile whose content is a tileset recurses back into FollowTileset.
void FollowTileset(const fs::path& path, const Matrix& above, Followed& out, int depth = 0);

void FollowTile(const rapidjson::Value& tile, const fs::path& folder, const Matrix& above, char upAxis,
                Followed& out, int depth)
{
    // A tile's own transform is post-multiplied onto its parent's, so it acts first; tiles without
    // one inherit the parent's matrix unchanged.
    const Matrix m = tile.HasMember("transform") ? Multiply(above, Numbers16(tile["transform"])) : above;
    if (tile.HasMember("content")) {
        const rapidjson::Value& content = tile["content"];
        // "uri" is read, or the older "url" key when absent, relative to the folder of the tileset
        // file holding the tile.
        const fs::path file = folder / (content.HasMember("uri") ? content["uri"] : content["url"]).GetString();
        ASSERT_TRUE(fs::exists(file)) << "a link names a missing file: " << file;
        const std::string extension = file.extension().string();
        // A nested tileset inherits the accumulated matrix and reads its own up axis and folder.
        if (extension == ".json") {
            FollowTileset(file, m, out, depth + 1);
        } else {
            // A second arrival at one canonical file is reported but still read, so its vertices
            // count twice.
            EXPECT_TRUE(out.contents.insert(fs::canonical(file)).second) << "reached twice: " << file;
            if (extension == ".pnts")
                ReadPointContent(file, m, out);
            else
                ReadModelContent(file, m, upAxis, out);
        }
    }
    if (tile.HasMember("children"))
        for (const auto& child : tile["children"].GetArray())
            FollowTile(child, folder, m, upAxis, out, depth);
}

void FollowTileset(const fs::path& path, const Matrix& above, Followed& out, int depth)
{
    // Nesting beyond eight tileset files is a fatal failure, which stops a chain of tilesets that
    // link back to each other.
    ASSERT_LT(depth, 8) << path;
    rapidjson::Document doc;
    doc.Parse(FileBytes(path).c_str());
    ASSERT_FALSE(doc.HasParseError()) << path;
    // The up axis defaults to Y and only its first character counts; it applies to the model tiles
    // of this file alone.
    const char upAxis = doc["asset"].HasMember("gltfUpAxis") ? doc["asset"]["gltfUpAxis"].GetString()[0] : 'Y';
    FollowTile(doc["root"], path.parent_path(), above, upAxis, out, depth);
}

// Starts from the identity, so every gathered position is in the tileset's own Earth-centred
// frame.
Followed Follow(const fs::path& tileset)
{
    Followed out;
    FollowTileset(tileset, kIdentity, out);
    return out;
}

// How many of `points` have none of `reference` within 1 cm (and, when
// `colours` is set, none of that colour within 1/255 in every channel).
std::size_t FarFromAll(const Followed& points, const Followed& reference, bool colours = false)
{
    using Cell = std::array<long long, 3>;
    struct CellHash
    {
        std::size_t operator()(const Cell& c) const
        {
            // Mixes the three cell indices with large multipliers and XOR so that neighbouring
            // cells seldom share a bucket.
            return std::hash<long long>()((c[0] * 73856093LL) ^ (c[1] * 19349663LL) ^ (c[2] * 83492791LL));
        }
    };
    // Cells are 1 cm cubes: x = 1.234 m falls in cell 123 and 1.241 m in cell 124, so any two
    // points within 1 cm lie in the same or adjacent cells.
    auto cellOf = [](const Point& p) {
        return Cell{static_cast<long long>(std::floor(p[0] * 100)), static_cast<long long>(std::floor(p[1] * 100)),
                    static_cast<long long>(std::floor(p[2] * 100))};
    };
    std::unordered_map<Cell, std::vector<std::size_t>, CellHash> grid;
    for (std::size_t i = 0; i < reference.positions.size(); ++i)
        grid[cellOf(reference.positions[i])].push_back(i);
    // With `colours` off this always matches; the tolerance is a hair over one 8-bit step to
    // absorb float rounding.
    auto sameColour = [&](std::size_t i, std::size_t j) {
        for (int k = 0; k < 4 && colours; ++k)
            if (std::abs(points.colours[i][k] - reference.colours[j][k]) > 1.0001 / 255)
                return false;
        return true;
    };
    std::size_t far = 0;
    for (std::size_t i = 0; i < points.positions.size(); ++i) {
        const Point& p = points.positions[i];
        const Cell c = cellOf(p);
        bool near = false;
        // Searching the 27 cells around the point's cell finds every reference point within 1 cm;
        // the loops stop once a match is found.
        for (long long dx = -1; dx <= 1 && !near; ++dx)
            for (long long dy = -1; dy <= 1 && !near; ++dy)
                for (long long dz = -1; dz <= 1 && !near; ++dz) {
                    const auto found = grid.find({c[0] + dx, c[1] + dy, c[2] + dz});
                    if (found != grid.end())
                        for (std::size_t j : found->second) {
                            const Point& q = reference.positions[j];
                            const double x = p[0] - q[0], y = p[1] - q[1], z = p[2] - q[2];
                            // The bound 1e-4 is 1 cm squared; matches are not paired, so several
                            // points may match one reference point, which is why the tests check
                            // both directions.
                            near = near || (x * x + y * y + z * z <= 1e-4 && sameColour(i, j));
                        }
                }
        far += near ? 0 : 1;
    }
    return far;
}

// The local east-north-up frame at a place on the ellipsoid: axes by hand,
// origin through PROJ.
Matrix EnuFrame(double lonDegrees, double latDegrees, double height)
{
    // Columns are east, north and up, then the origin: at longitude 0, latitude 0 east is (0,1,0),
    // north (0,0,1) and up (1,0,0).
    const double lon = lonDegrees * M_PI / 180, lat = latDegrees * M_PI / 180;
    const std::array<double, 3> origin = ProjEcef(lonDegrees, latDegrees, height);
    return {-std::sin(lon), std::cos(lon), 0, 0,
            -std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat), 0,
            std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat), 0,
            origin[0], origin[1], origin[2], 1};
}

std::string JsonNumbers(const Matrix& m)
{
    std::string text;
    char number[64];
    for (double value : m) {
        // Seventeen significant digits let every double be read back exactly, so the matrices
        // written here are the matrices followed later.
        std::snprintf(number, sizeof number, "%.17g", value);
        text += (text.empty() ? "" : ",") + std::string(number);
    }
    return "[" + text + "]";
}

// A Y-up grid of 6 × 6 vertices, 40 m apart, on uneven ground, as one
// triangle list; the node carries `nodeMatrix`.
testdata::Bytes GridTile(const Matrix& nodeMatrix, const std::string& featureJson)
{
    // Vertex (i, j) lies at x = 40i − 100 and z = 40j − 100, from −100 to 100, with height (7i +
    // 3j) mod 11 in Y: i = 1, j = 2 gives (−60, 2, −20).
    std::vector<float> positions;
    std::vector<std::uint32_t> indices;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            positions.insert(positions.end(), {40.0f * i - 100.0f, float((i * 7 + j * 3) % 11), 40.0f * j - 100.0f});
    for (std::uint32_t i = 0; i < 5; ++i)
        for (std::uint32_t j = 0; j < 5; ++j) {
            // Each of the 25 cells is split along its a–d diagonal into two triangles, 150 indices
            // in all for 36 vertices.
            const std::uint32_t a = i * 6 + j, b = a + 1, c = a + 6, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    testdata::GltfAssetBuilder builder;
    const int position = builder.AddFloats(positions, "VEC3");
    const int index = builder.AddIndices(indices);
    // The mesh, node and scene members are spliced into the asset JSON by the builder, which
    // refers to the accessors by the indices it returned.
    const std::string members = "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" +
                                std::to_string(position) + "},\"indices\":" + std::to_string(index) +
                                "}]}],\"nodes\":[{\"mesh\":0,\"matrix\":" + JsonNumbers(nodeMatrix) +
                                "}],\"scene\":0,\"scenes\":[{\"nodes\":[0]}]";
    return testdata::WrapB3dm(builder.Glb2(members), featureJson);
}

void WriteFile(const fs::path& path, const std::string& text)
{
    // Parent folders are created first, so fixtures can name nested paths; binary mode keeps bytes
    // unchanged.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void WriteFile(const fs::path& path, const testdata::Bytes& bytes)
{
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// Three root tiles whose files share one folder, 1.4 km across, placed by a
// node matrix, an RTC centre and a tile transform below an east-north-up root.
fs::path WriteThreeRootsTileset(const fs::path& folder)
{
    // Tile a is moved by its node translation, which after the Y-up turn lands at (−500, −300, 2)
    // in the east-north-up frame; tile b is turned 0.5 rad about glTF Y and shifted by an RTC
    // centre; tile c is moved by its tile transform alone.
    const double c = std::cos(0.5), s = std::sin(0.5);
    WriteFile(folder / "tiles/a.b3dm", GridTile(Translation(-500, 2, 300), "{\"BATCH_LENGTH\":0}"));
    WriteFile(folder / "tiles/b.b3dm", GridTile({c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1},
                                                "{\"BATCH_LENGTH\":0,\"RTC_CENTER\":[200,-300,5]}"));
    WriteFile(folder / "tiles/c.b3dm", GridTile(kIdentity, "{\"BATCH_LENGTH\":0}"));
    auto tile = [](const std::string& uri, const std::string& transform) {
        return "{" + transform + "\"boundingVolume\":{\"sphere\":[0,0,0,1500]},\"geometricError\":0," +
               "\"content\":{\"uri\":\"" + uri + "\"}}";
    };
    // All three tiles hang under one root carrying the east-north-up frame, with additive
    // refinement so each tile's content counts.
    WriteFile(folder / "tileset.json",
              "{\"asset\":{\"version\":\"1.0\"},\"geometricError\":500,\"root\":{\"transform\":" +
                  JsonNumbers(EnuFrame(116.39, 39.91, 45.0)) +
                  ",\"boundingVolume\":{\"sphere\":[0,0,0,1500]},\"geometricError\":500,\"refine\":\"ADD\","
                  "\"children\":[" +
                  tile("tiles/a.b3dm", "") + "," + tile("tiles/b.b3dm", "") + "," +
                  tile("tiles/c.b3dm", "\"transform\":" + JsonNumbers(Translation(600, -650, 12)) + ",") + "]}}");
    return folder / "tileset.json";
}

// The profile names its first tile folder twice: a JSON profile (S3MB) its
// first "tiles" entry, an XML one (S3M) its first "qrl:Files".
void NameFirstTileTwice(const std::string& profilePath)
{
    const std::string text = FileBytes(profilePath);
    if (text.find("qrl:Files") != std::string::npos) {
        // The first <qrl:Files> element is copied and the copy is inserted straight after the
        // original.
        const std::size_t begin = text.find("<qrl:Files>");
        const std::string end = "</qrl:Files>";
        const std::size_t after = text.find(end, begin) + end.size();
        ASSERT_NE(begin, std::string::npos);
        WriteFile(profilePath, text.substr(0, after) + text.substr(begin, after - begin) + text.substr(after));
        return;
    }
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    ASSERT_FALSE(doc.HasParseError());
    ASSERT_TRUE(doc.HasMember("tiles") && doc["tiles"].Size() > 0);
    // A deep copy through the document's allocator is needed, because PushBack takes over the
    // value it is given.
    rapidjson::Value copy(doc["tiles"][0], doc.GetAllocator());
    doc["tiles"].PushBack(copy, doc.GetAllocator());
    rapidjson::StringBuffer json;
    rapidjson::Writer<rapidjson::StringBuffer> writer(json);
    doc.Accept(writer);
    WriteFile(profilePath, std::string(json.GetString()));
}

class TilesRoundTrip : public ::testing::Test
{
protected:
    // RoundTrip switches the ellipsoid flag on; resetting it here keeps the global from reaching
    // later tests.
    void TearDown() override { UseWGS84Ellipsoid = false; }

    // source → S3MB (or S3M) with NEU at `position` → 3D Tiles on the
    // ellipsoid, in `work`; every link of both outputs is followed, every tile
    // written is reached, and the positions of source and result are kept.
    void RoundTrip(const fs::path& tileset, const NerqPoint3D& position, const std::string& work, bool toS3M,
                   bool nameATileTwice)
    {
        S3MBTool tool;
        const ConversionResult cache = tool.ConvertTilesetToS3M(NerqUnicodeString().FromStd(tileset.string()),
                                                                NerqUnicodeString().FromStd(work + "/cache/"),
                                                                position, true, toS3M);
        // The converter's first failure message, if any, is shown with a failed conversion.
        ASSERT_TRUE(cache.ok) << (cache.failures.empty() ? "" : cache.failures.front());
        const testdata::LinkReport cacheLinks = testdata::CheckLinks(work + "/cache", cache.profilePath);
        EXPECT_TRUE(cacheLinks.Clean()) << cacheLinks.Describe();
        // The duplicate entry is written only after the cache's links are checked, so only the
        // conversion back meets it.
        if (nameATileTwice)
            NameFirstTileTwice(cache.profilePath);
        // The flag must be set before converting back, because the result is checked on the
        // ellipsoid.
        UseWGS84Ellipsoid = true;
        const ConversionResult back = ConvertS3MBTo3DTiles(NerqUnicodeString().FromStd(cache.profilePath),
                                                           NerqUnicodeString().FromStd(work + "/again/"));
        ASSERT_TRUE(back.ok) << (back.failures.empty() ? "" : back.failures.front());
        const testdata::LinkReport links = testdata::CheckLinks(work + "/again", "tileset.json");
        EXPECT_TRUE(links.Clean()) << links.Describe();
        // At least one model or point tile must be reached in the result.
        EXPECT_GT(links.ReachedWithExtension(".b3dm") + links.ReachedWithExtension(".pnts"), 0u);
        // Both sides are followed last; a fatal failure earlier leaves before and after as they
        // were, which is why callers check HasFatalFailure.
        before = Follow(tileset);
        after = Follow(work + "/again/tileset.json");
    }

    testdata::TempFolder temp;
    Followed before, after;
};

TEST_F(TilesRoundTrip, SeveralRootsInOneFolderComeBackInPlace)
{
    const fs::path tileset = WriteThreeRootsTileset(temp.path + "/source");
    // S3MB and S3M each get their own work folder but share one source.
    for (const bool toS3M : {false, true}) {
        SCOPED_TRACE(toS3M ? "S3M" : "S3MB");
        RoundTrip(tileset, NerqPoint3D(116.392, 39.908, 40.0), temp.path + (toS3M ? "/s3m" : "/s3mb"), toS3M, true);
        if (HasFatalFailure())
            return;
        // Three tiles of 36 grid vertices each give 108 source positions.
        ASSERT_EQ(before.positions.size(), 3u * 36u);
        EXPECT_EQ(FarFromAll(before, after), 0u) << "vertices lost or moved";
        EXPECT_EQ(FarFromAll(after, before), 0u) << "vertices added or moved";
        // Each tile file reached in the result is checked by the validator, and its report is
        // shown on failure.
        for (const fs::path& file : after.contents) {
            std::string report;
            EXPECT_TRUE(ValidateWithKhronos(file.string(), &report)) << file << "\n" << report;
        }
    }
}

// The request-volume sample: a building, a nested city tileset of four tiles
// and a cloud of 125,000 points, all back and in place.
TEST_F(TilesRoundTrip, RequestVolumeSampleComesBackWhole)
{
    const fs::path tileset = fs::path(VELMOR_SHARED_DATA_DIR) / "3dtiles-samples/TilesetWithRequestVolume/tileset.json";
    RoundTrip(tileset, NerqPoint3D(-75.6125, 40.0415, 0), temp.path, false, false);
    if (HasFatalFailure())
        return;
    // The sample's six content files must each be reached once on the source side.
    EXPECT_EQ(before.contents.size(), 6u);
    EXPECT_GT(before.positions.size(), 125000u);
    EXPECT_EQ(FarFromAll(before, after), 0u) << "vertices lost or moved";
    EXPECT_EQ(FarFromAll(after, before), 0u) << "vertices added or moved";
}

// Content as other tools write it comes back in place with its colours:
// untextured primitives with their material colours and alpha, points with
// constant and per-point colours and alpha, quantized points, CESIUM_RTC,
// the X and Z up axes, and points beside models.
TEST_F(TilesRoundTrip, ContentComesBackInPlaceWithItsColours)
{
    using namespace contentfixture;
    using tilesetfixture::Children;
    using tilesetfixture::Tile;
    using tilesetfixture::Tileset;
    // One triangle with corners (1,2,3), (4,0,0) and (0,5,0); the up-axis cases carry no placement
    // of their own, so their tile gets `atPlace`.
    const std::vector<float> corners = {1, 2, 3, 4, 0, 0, 0, 5, 0};
    const std::string atPlace = MovedTo(kPlace);
    auto upAxis = [](const char* axis) { return std::string("\"asset\":{\"version\":\"1.0\",\"gltfUpAxis\":\"") + axis + "\"}"; };
    // Files are written by name into the source folder; `tilesetMembers`, when set, replaces the
    // asset member of the tileset text.
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, Bytes>> files;
        std::string root, tilesetMembers;
    } cases[] = {
        {"untextured coloured primitives", {{"m.b3dm", ColouredPrimitivesB3dm(kPlace)}}, Tile("m.b3dm"), ""},
        {"CONSTANT_RGBA points", {{"p.pnts", ConstantRgbaPnts(kPlace)}}, Tile("p.pnts"), ""},
        {"RGBA points with alpha per point", {{"p.pnts", RgbaPnts(kPlace)}}, Tile("p.pnts"), ""},
        {"quantized points far from the Earth's centre", {{"p.pnts", QuantizedPnts(Add(kPlace, {-20, -20, -20}))}},
         Tile("p.pnts"), ""},
        {"CESIUM_RTC of glTF 2.0", {{"m.b3dm", TriangleAsset(corners, CesiumRtc(kPlace))}}, Tile("m.b3dm"), ""},
        {"gltfUpAxis X", {{"m.b3dm", TriangleAsset(corners)}}, Tile("m.b3dm", atPlace), upAxis("X")},
        {"gltfUpAxis Z", {{"m.b3dm", TriangleAsset(corners)}}, Tile("m.b3dm", atPlace), upAxis("Z")},
        {"points and models with their own RTC centres",
         {{"m.b3dm", TriangleAsset(corners, "", "{\"RTC_CENTER\":" + RtcJson(kPlace) + "}")},
          {"p.pnts", RgbaPnts(Add(kPlace, {600, -800, 0}))}},
         Tile("m.b3dm", Children({Tile("p.pnts")})), ""},
    };
    // The NEU insertion point is kPlace converted through PROJ to geodetic coordinates.
    const NerqPoint3D insert = gltfroad::GeodeticByProj(kPlace.data());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins in an emptied folder, so no file of a previous case can be reached.
        fs::remove_all(temp.path);
        for (const auto& file : c.files)
            WriteFile(temp.path + "/source/" + file.first, file.second);
        std::string tileset = Tileset(c.root);
        // Keeps Tileset's text from its first "geometricError" on and puts the given asset member
        // in front of it.
        if (!c.tilesetMembers.empty())
            tileset = "{" + c.tilesetMembers + "," + tileset.substr(tileset.find("\"geometricError\""));
        WriteFile(temp.path + "/source/tileset.json", tileset);
        RoundTrip(temp.path + "/source/tileset.json", insert, temp.path, false, false);
        if (HasFatalFailure())
            return;
        // Each source file must be reached exactly once, including points nested under a model
        // tile.
        EXPECT_EQ(before.contents.size(), c.files.size());
        // Positions and colours are matched together, in both directions.
        EXPECT_EQ(FarFromAll(before, after, true), 0u) << "vertices or colours lost or moved";
        EXPECT_EQ(FarFromAll(after, before, true), 0u) << "vertices or colours added or moved";
        for (const fs::path& file : after.contents) {
            std::string report;
            // Only .b3dm files go through the validator; point files are not checked this way.
            EXPECT_TRUE(file.extension() != ".b3dm" || ValidateWithKhronos(file.string(), &report)) << file << "\n"
                                                                                                   << report;
        }
    }
}

} // namespace tilesroundtrip
