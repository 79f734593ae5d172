// Small 3D Tiles tilesets written into a temporary folder: tileset files,
// one-triangle b3dm tiles and pnts tiles, for the reader and driver tests.
#pragma once

#include "OutputChecks.h"

#include <base/NerqUnicodeString.h>
#include <testdata/GltfTiles.h>
#include <testdata/TempFolder.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tilesetfixture {

using outputchecks::U;

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline void WriteFile(const std::string& path, const testdata::Bytes& bytes)
{
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// A glTF 2.0 b3dm of one triangle whose corners are moved by x.
inline testdata::Bytes TriangleB3dm(float x = 0.0f)
{
    testdata::GltfAssetBuilder asset;
    const int positions = asset.AddFloats({x, 0, 0, x + 1, 0, 0, x, 1, 0}, "VEC3");
    return testdata::WrapB3dm(asset.Glb2("\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" +
                                         std::to_string(positions) +
                                         "}}]}],\"nodes\":[{\"mesh\":0}],\"scene\":0,\"scenes\":[{\"nodes\":[0]}]"));
}

// A pnts of n points along x with RGB colours (i, 2i, 3i), relative to an
// RTC centre when one is given.
inline testdata::Bytes LinePnts(int n, const std::string& rtc = std::string())
{
    std::vector<float> positions;
    testdata::Bytes colors;
    for (int i = 0; i < n; ++i) {
        positions.insert(positions.end(), {float(i), 0.0f, 0.0f});
        colors.insert(colors.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(2 * i),
                                     static_cast<unsigned char>(3 * i)});
    }
    testdata::Bytes body = testdata::FloatBytes(positions);
    const std::size_t colorOffset = body.size();
    body.insert(body.end(), colors.begin(), colors.end());
    std::string json = "{\"POINTS_LENGTH\":" + std::to_string(n) + ",\"POSITION\":{\"byteOffset\":0},\"RGB\":{" +
                       "\"byteOffset\":" + std::to_string(colorOffset) + "}";
    if (!rtc.empty())
        json += ",\"RTC_CENTER\":" + rtc;
    return testdata::WrapPnts(json + "}", body);
}

// A tile of the given JSON members, for building tileset text.
inline std::string Tile(const std::string& uri, const std::string& more = std::string())
{
    std::string tile = "{\"boundingVolume\":{\"sphere\":[0,0,0,10]},\"geometricError\":1";
    if (!uri.empty())
        tile += ",\"content\":{\"uri\":\"" + uri + "\"}";
    if (!more.empty())
        tile += "," + more;
    return tile + "}";
}

inline std::string Children(const std::vector<std::string>& tiles)
{
    std::string text = "\"children\":[";
    for (std::size_t i = 0; i < tiles.size(); ++i)
        text += (i ? "," : "") + tiles[i];
    return text + "]";
}

inline std::string Tileset(const std::string& root, const std::string& more = std::string())
{
    return "{\"asset\":{\"version\":\"1.0\"},\"geometricError\":10," + (more.empty() ? "" : more + ",") +
           "\"root\":" + root + "}";
}

} // namespace tilesetfixture
