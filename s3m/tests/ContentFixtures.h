// 3D Tiles content as other tools write it, for the tests that convert it:
// one-triangle b3dm tiles placed by RTC centres, CESIUM_RTC or tile
// transforms, untextured primitives with material colours, and pnts tiles
// with constant or per-point colours and quantized positions.
#pragma once

#include "GLTFRoadSupport.h"

#include <testdata/GltfTiles.h>

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace contentfixture {

using testdata::Bytes;
using Ecef = std::array<double, 3>;

// An Earth-centred place (in Kansas) well away from any float32-exact number.
constexpr Ecef kPlace = {-1264345.6789, -4650000.4321, 4179000.1234};

inline Ecef Add(const Ecef& a, const Ecef& b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

inline std::string Numbers(const Ecef& c)
{
    char text[160];
    std::snprintf(text, sizeof text, "%.6f,%.6f,%.6f", c[0], c[1], c[2]);
    return text;
}

inline std::string RtcJson(const Ecef& c)
{
    return "[" + Numbers(c) + "]";
}

// A tile's "transform" member moving it to c.
inline std::string MovedTo(const Ecef& c)
{
    return "\"transform\":[1,0,0,0,0,1,0,0,0,0,1,0," + Numbers(c) + ",1]";
}

// A Y-up glTF point (x, y, z) is (x, -z, y) in the tile's Z-up frame.
inline Ecef FromYUp(const Ecef& rtc, float x, float y, float z)
{
    return Add(rtc, {x, -z, y});
}

// A glTF 2.0 b3dm of one triangle (corners as given, in glTF's own axes);
// `members` are extra top-level JSON members and `featureJson` the b3dm's
// feature table.
// The glTF JSON of that triangle, its body left to the caller.
inline std::string TriangleJson(const std::vector<float>& corners)
{
    testdata::GltfAssetBuilder asset;
    const int positions = asset.AddFloats(corners, "VEC3");
    return asset.Json2(gltfroad::OneNode("{\"attributes\":{\"POSITION\":" + std::to_string(positions) + "}}"));
}

// That triangle with its buffer named by `uri` (a file beside the tile, or
// a data URI) and no body in the glb, as writers that keep the geometry
// outside the tile make it.
inline Bytes TriangleInOuterBuffer(const std::string& uri)
{
    std::string json = TriangleJson({0, 0, 0, 1, 0, 0, 0, 1, 0});
    const std::string buffers = "\"buffers\":[{";
    json.insert(json.find(buffers) + buffers.size(), "\"uri\":\"" + uri + "\",");
    return testdata::WrapB3dm(testdata::WrapGlb2(json, {}));
}

// The glb of that triangle, for containers made otherwise.
inline Bytes TriangleGlb(const std::vector<float>& corners, const std::string& members = std::string())
{
    testdata::GltfAssetBuilder asset;
    const int positions = asset.AddFloats(corners, "VEC3");
    return asset.Glb2(gltfroad::OneNode("{\"attributes\":{\"POSITION\":" + std::to_string(positions) + "}}") +
                      (members.empty() ? "" : "," + members));
}

inline Bytes TriangleAsset(const std::vector<float>& corners, const std::string& members = std::string(),
                           const std::string& featureJson = std::string())
{
    return testdata::WrapB3dm(TriangleGlb(corners, members), featureJson);
}

// CESIUM_RTC of glTF 2.0, required, moving the triangle to `centre`.
inline std::string CesiumRtc(const Ecef& centre)
{
    return "\"extensionsUsed\":[\"CESIUM_RTC\"],\"extensionsRequired\":[\"CESIUM_RTC\"],"
           "\"extensions\":{\"CESIUM_RTC\":{\"center\":" + RtcJson(centre) + "}}";
}

// One mesh of four untextured primitives on one triangle, at `rtc`:
// base colour (1, 0.2, 0) with alpha 0.5 blended, base colour (0, 0.4, 1),
// no material (white), and diffuse (0.2, 0.6, 0.8) of the
// specular-glossiness form.
inline Bytes ColouredPrimitivesB3dm(const Ecef& rtc)
{
    testdata::GltfAssetBuilder asset;
    const int positions = asset.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    auto primitive = [&](const std::string& material) {
        return "{\"attributes\":{\"POSITION\":" + std::to_string(positions) + "}" + material + "}";
    };
    const std::string json = asset.Json2(
        "\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,0.2,0,0.5]},\"alphaMode\":\"BLEND\"},"
        "{\"pbrMetallicRoughness\":{\"baseColorFactor\":[0,0.4,1,1],\"metallicFactor\":0}},"
        "{\"extensions\":{\"KHR_materials_pbrSpecularGlossiness\":{\"diffuseFactor\":[0.2,0.6,0.8,1]}}}],"
        "\"extensionsUsed\":[\"KHR_materials_pbrSpecularGlossiness\"],"
        "\"extensionsRequired\":[\"KHR_materials_pbrSpecularGlossiness\"],"
        "\"meshes\":[{\"primitives\":[" + primitive(",\"material\":0") + "," + primitive(",\"material\":1") + "," +
        primitive("") + "," + primitive(",\"material\":2") +
        "]}],\"nodes\":[{\"mesh\":0}],\"scene\":0,\"scenes\":[{\"nodes\":[0]}]");
    return testdata::WrapB3dm(testdata::WrapGlb2(json, asset.body), "{\"RTC_CENTER\":" + RtcJson(rtc) + "}");
}

// The glTF 1.0 form, as older tilesets colour axes and plain shapes: one
// mesh of four untextured primitives on one triangle, placed by CESIUM_RTC
// at `rtc`, with the diffuse colours red (1, 0, 0, 1), green (0, 1, 0, 1)
// and blue (0, 0, 1, 1) given as four numbers, and a grey (0.5, 0.5, 0.5)
// of three numbers beside ambient (0.1, 0.2, 0.3, 1), emission (0.4, 0, 0,
// 1) and specular (0, 0.5, 0, 1) colours.
inline Bytes ColouredPrimitivesB3dmV1(const Ecef& rtc)
{
    testdata::GltfAssetBuilder asset;
    const int positions = asset.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    auto primitive = [&](const std::string& material) {
        return "{\"attributes\":{\"POSITION\":\"accessor_" + std::to_string(positions) + "\"},\"material\":\"" +
               material + "\"}";
    };
    const std::string json = asset.Json1(
        "\"materials\":{\"red\":{\"values\":{\"diffuse\":[1,0,0,1]}},"
        "\"green\":{\"values\":{\"diffuse\":[0,1,0,1],\"shininess\":20}},"
        "\"blue\":{\"technique\":\"t\",\"values\":{\"diffuse\":[0,0,1,1]}},"
        "\"grey\":{\"values\":{\"ambient\":[0.1,0.2,0.3,1],\"diffuse\":[0.5,0.5,0.5],"
        "\"emission\":[0.4,0,0,1],\"specular\":[0,0.5,0,1]}}},"
        "\"meshes\":{\"axes\":{\"primitives\":[" + primitive("red") + "," + primitive("green") + "," +
        primitive("blue") + "," + primitive("grey") + "]}},"
        "\"nodes\":{\"n\":{\"meshes\":[\"axes\"]}},\"scene\":\"s\",\"scenes\":{\"s\":{\"nodes\":[\"n\"]}},"
        "\"extensionsUsed\":[\"KHR_binary_glTF\",\"CESIUM_RTC\"],"
        "\"extensions\":{\"CESIUM_RTC\":{\"center\":" + RtcJson(rtc) + "}}");
    return testdata::WrapB3dm(testdata::WrapGlb1(json, asset.body));
}

// A pnts of the given feature table and body.
inline Bytes Points(const std::string& members, const Bytes& body)
{
    return testdata::WrapPnts("{" + members + "}", body);
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline unsigned Packed(unsigned r, unsigned g, unsigned b, unsigned a)
{
    return r | g << 8 | b << 16 | a << 24;
}

// Two points around `rtc` in one colour (200, 100, 50) of alpha 128.
inline Bytes ConstantRgbaPnts(const Ecef& rtc)
{
    return Points("\"POINTS_LENGTH\":2,\"POSITION\":{\"byteOffset\":0},\"CONSTANT_RGBA\":[200,100,50,128],"
                  "\"RTC_CENTER\":" + RtcJson(rtc),
                  testdata::FloatBytes({1, 2, 3, -4, 5, -6}));
}

// Two points around `rtc` coloured (10, 20, 30, 0) and (40, 50, 60, 200).
inline Bytes RgbaPnts(const Ecef& rtc)
{
    return Points("\"POINTS_LENGTH\":2,\"POSITION\":{\"byteOffset\":0},\"RGBA\":{\"byteOffset\":24},"
                  "\"RTC_CENTER\":" + RtcJson(rtc),
                  Concat({testdata::FloatBytes({1, 2, 3, -4, 5, -6}), {10, 20, 30, 0, 40, 50, 60, 200}}));
}

// Two quantized points in a 40 m volume starting at `offset`: q = 65535 is
// the far corner, 32768 just past the middle.
inline Bytes QuantizedPnts(const Ecef& offset)
{
    return Points("\"POINTS_LENGTH\":2,\"POSITION_QUANTIZED\":{\"byteOffset\":0},\"QUANTIZED_VOLUME_OFFSET\":" +
                      RtcJson(offset) + ",\"QUANTIZED_VOLUME_SCALE\":[40,40,40]",
                  Bytes{0xFF, 0xFF, 0, 0, 0, 0x80, 0, 0x80, 0xFF, 0xFF, 0, 0});
}

} // namespace contentfixture
