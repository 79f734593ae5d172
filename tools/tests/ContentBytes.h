// Small sound 3D Tiles contents put together byte by byte as the published
// formats lay them out, and ways of spoiling them, for the tests of the
// content reader and the link check.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace contentbytes {

inline void PutU32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<char>(value >> (8 * k) & 0xff);
}

inline std::string U32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    PutU32(bytes, 0, value);
    return bytes;
}

inline std::string Floats(const std::vector<float>& values)
{
    std::string bytes(4 * values.size(), '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

inline std::string U16s(const std::vector<std::uint16_t>& values)
{
    std::string bytes;
    for (std::uint16_t v : values)
        bytes += {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    return bytes;
}

inline std::string Padded(std::string text, std::size_t start, std::size_t alignment, char pad)
{
    while ((start + text.size()) % alignment != 0)
        text += pad;
    return text;
}

// A binary glTF of the given JSON and BIN chunk.
inline std::string Glb(const std::string& json, const std::string& bin)
{
    const std::string jsonChunk = Padded(json, 0, 4, ' ');
    const std::string binChunk = Padded(bin, 0, 4, '\0');
    std::string glb = "glTF" + U32(2) + U32(0) + U32(static_cast<std::uint32_t>(jsonChunk.size())) + "JSON" + jsonChunk;
    if (!bin.empty())
        glb += U32(static_cast<std::uint32_t>(binChunk.size())) + std::string("BIN\0", 4) + binChunk;
    PutU32(glb, 8, static_cast<std::uint32_t>(glb.size()));
    return glb;
}

// The glTF JSON of one triangle: three float positions (36 bytes) then
// `count` 16-bit indices in a view of six bytes.
inline std::string TriangleJson(int count = 3)
{
    return R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":44}],)"
           R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6}],)"
           R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
           R"({"bufferView":1,"componentType":5123,"count":)" + std::to_string(count) + R"(,"type":"SCALAR"}],)"
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
           R"("nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0})";
}

// The triangle's JSON with more top-level members, e.g. "\"images\":[...]".
inline std::string TriangleJsonWith(const std::string& members)
{
    const std::string json = TriangleJson();
    return json.substr(0, json.size() - 1) + "," + members + "}";
}

inline std::string TriangleBin(std::uint16_t third = 2)
{
    return Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}) + U16s({0, 1, third}) + std::string(2, '\0');
}

inline std::string TriangleGlb()
{
    return Glb(TriangleJson(), TriangleBin());
}

// The text with its first `from` replaced by `to`.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A glb that is sound in its bytes but breaks what glTF asks of attributes
// and indices, with a part of the reason the content reader gives.
struct GltfRuleBroken
{
    const char* name;
    std::string glb;
    const char* why;
};

inline std::vector<GltfRuleBroken> GlbsBreakingGltfRules()
{
    const std::string json = TriangleJson();
    const std::string bin = TriangleBin();
    // The three indices four bytes apart, in a view that states the stride.
    const std::string stridedIndices =
        Glb(Replaced(Replaced(json, R"({"byteLength":44})", R"({"byteLength":48})"),
                     R"({"buffer":0,"byteOffset":36,"byteLength":6})",
                     R"({"buffer":0,"byteOffset":36,"byteLength":12,"byteStride":4})"),
            Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}) + U16s({0, 0, 1, 0, 2, 0}));
    const std::string flatNormals =
        Glb(Replaced(Replaced(json, R"({"POSITION":0})", R"({"POSITION":0,"NORMAL":2})"), R"("type":"SCALAR"}])",
                     R"("type":"SCALAR"},{"bufferView":0,"componentType":5126,"count":3,"type":"VEC2"}])"),
            bin);
    return {
        {"indices in a buffer view with a byte stride", stridedIndices, "indices lie in a buffer view with a byte stride"},
        {"positions without min and max", Glb(Replaced(json, R"(,"min":[0,0,0],"max":[1,1,0])", ""), bin),
         "POSITION has no \"min\" and \"max\""},
        {"a max that is not the largest position", Glb(Replaced(json, R"("max":[1,1,0])", R"("max":[1,1,5])"), bin),
         "are not the bounds of its values"},
        {"a min that is not the smallest position", Glb(Replaced(json, R"("min":[0,0,0])", R"("min":[-1,0,0])"), bin),
         "are not the bounds of its values"},
        {"normals of two numbers", flatNormals, "NORMAL is not of a type glTF allows"},
    };
}

// A b3dm or pnts: header, feature table JSON padded with spaces to 8 bytes,
// its binary, then the batch table and what follows.
inline std::string Tile(const char* magic, const std::string& featureJson, const std::string& featureBinary,
                        const std::string& after = "")
{
    const std::string json = Padded(featureJson, 28, 8, ' ');
    const std::string binary = Padded(featureBinary, 0, 8, '\0');
    std::string tile = std::string(magic, 4) + U32(1) + U32(0) + U32(static_cast<std::uint32_t>(json.size())) +
                       U32(static_cast<std::uint32_t>(binary.size())) + U32(0) + U32(0) + json + binary + after;
    tile = Padded(tile, 0, 8, '\0');
    PutU32(tile, 8, static_cast<std::uint32_t>(tile.size()));
    return tile;
}

inline std::string B3dm(const std::string& glb = TriangleGlb())
{
    return Tile("b3dm", R"({"BATCH_LENGTH":0})", "", glb);
}

// Two points at (1,2,3) and (4,5,6), red and green.
inline std::string Pnts()
{
    return Tile("pnts", R"({"POINTS_LENGTH":2,"POSITION":{"byteOffset":0},"RGB":{"byteOffset":24}})",
                Floats({1, 2, 3, 4, 5, 6}) + std::string("\xff\0\0\0\xff\0", 6));
}

// The same bytes from `at` on replaced by a pattern that is no format at all.
inline std::string Garbled(std::string bytes, std::size_t at)
{
    for (std::size_t i = at; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xa5 ^ (i * 37));
    return bytes;
}

} // namespace contentbytes
