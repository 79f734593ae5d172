// Test helpers: an independent reader of the b3dm and glb bytes the export
// writes, and the Khronos glTF validator.
#pragma once

#include <gltf/AccessorReader.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Reads four bytes as a little-endian unsigned integer: the loop starts at the highest byte, so
// bytes 01 00 00 00 give 1. bytes.at throws std::out_of_range when the file is too short.
inline uint32_t U32At(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(offset + i));
    return value;
}

inline std::string ReadBytes(const std::string& path)
{
    // Binary mode, so no newline translation changes the tile bytes.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The parts of a b3dm file, with the 3D Tiles layout rules checked on the way.
struct B3dmParts
{
    // The parsed feature-table JSON of the header's first section.
    rapidjson::Document featureTable;
    rapidjson::Document batchTable; // null when absent
    rapidjson::Document gltf;
    // The glb's BIN chunk payload, left empty when the glb has no BIN chunk.
    std::string bin;
};

// Checks the 28-byte header first: magic, version 1, total length equal to the file size, and both
// binary table lengths 0. A failed ASSERT returns from this void function at once, leaving parts
// only partly filled, so callers test the Documents before use.
inline void ReadB3dm(const std::string& bytes, B3dmParts& parts)
{
    ASSERT_GE(bytes.size(), 28u);
    ASSERT_EQ(bytes.substr(0, 4), "b3dm");
    ASSERT_EQ(U32At(bytes, 4), 1u);
    ASSERT_EQ(U32At(bytes, 8), bytes.size());
    ASSERT_EQ(bytes.size() % 8, 0u);
    const uint32_t featureJson = U32At(bytes, 12), batchJson = U32At(bytes, 20);
    ASSERT_EQ(U32At(bytes, 16), 0u);
    ASSERT_EQ(U32At(bytes, 24), 0u);
    // Each JSON section must end on an 8-byte boundary counted from the start of the file.
    ASSERT_EQ((28 + featureJson) % 8, 0u);
    ASSERT_EQ((28 + featureJson + batchJson) % 8, 0u);
    parts.featureTable.Parse(bytes.substr(28, featureJson).c_str());
    ASSERT_FALSE(parts.featureTable.HasParseError());
    if (batchJson) {
        parts.batchTable.Parse(bytes.substr(28 + featureJson, batchJson).c_str());
        ASSERT_FALSE(parts.batchTable.HasParseError());
    }
    // The glb starts right after the two JSON tables.
    const size_t glb = 28 + featureJson + batchJson;
    ASSERT_EQ(bytes.substr(glb, 4), "glTF");
    ASSERT_EQ(U32At(bytes, glb + 4), 2u);
    const uint32_t glbLength = U32At(bytes, glb + 8);
    // The glb may not claim more bytes than the b3dm holds.
    ASSERT_LE(glb + glbLength, bytes.size());
    const uint32_t jsonLength = U32At(bytes, glb + 12);
    // The first glb chunk must be the JSON chunk type defined by glTF.
    ASSERT_EQ(U32At(bytes, glb + 16), 0x4E4F534Au);
    parts.gltf.Parse(bytes.substr(glb + 20, jsonLength).c_str());
    ASSERT_FALSE(parts.gltf.HasParseError());
    const size_t binChunk = glb + 20 + jsonLength;
    // A BIN chunk is read only if the glb's declared length leaves room after the JSON chunk; its
    // 8-byte header holds the length, then the type.
    if (binChunk < glb + glbLength) {
        ASSERT_EQ(U32At(bytes, binChunk + 4), 0x004E4942u);
        const uint32_t binLength = U32At(bytes, binChunk);
        ASSERT_GT(binLength, 0u) << "an empty BIN chunk";
        parts.bin = bytes.substr(binChunk + 8, binLength);
    }
}

// The elements of an accessor, decoded from the BIN chunk by platform/gltf's reader.
inline std::vector<float> AccessorFloats(const B3dmParts& parts, int index)
{
    // Only scalar and vector types are mapped; components.at throws for any other type string.
    static const std::map<std::string, int> components = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}};
    const auto& accessor = parts.gltf["accessors"][index];
    const auto& view = parts.gltf["bufferViews"][accessor["bufferView"].GetInt()];
    GLTF::AccessorLayout layout;
    layout.viewOffset = view.HasMember("byteOffset") ? view["byteOffset"].GetUint() : 0;
    layout.viewLength = view["byteLength"].GetUint();
    // A missing byteStride is passed on as 0, and the reader decides what that means.
    layout.viewStride = view.HasMember("byteStride") ? view["byteStride"].GetUint() : 0;
    layout.offset = accessor.HasMember("byteOffset") ? accessor["byteOffset"].GetUint() : 0;
    layout.count = accessor["count"].GetUint();
    layout.componentType = accessor["componentType"].GetInt();
    layout.components = components.at(accessor["type"].GetString());
    const GLTF::ByteSpan body(reinterpret_cast<const unsigned char*>(parts.bin.data()), parts.bin.size());
    std::vector<float> values;
    std::string error;
    // EXPECT rather than ASSERT, so a failed read is reported and the values read so far are still
    // returned.
    EXPECT_TRUE(GLTF::readAccessorFloats(body, layout, values, error)) << error;
    return values;
}

// Runs the Khronos glTF validator on a .b3dm or .glb file; true when it
// reports no errors. The report goes to `report`.
inline bool ValidateWithKhronos(const std::string& path, std::string* report = nullptr)
{
    // The environment variable, when set, takes precedence over the validator script in the source
    // tree.
    const char* fromEnvironment = std::getenv("VELMOR_GLTF_VALIDATOR");
    const std::string validator =
        fromEnvironment ? fromEnvironment : std::string(VELMOR_SOURCE_DIR) + "/tools/validator/validate.js";
    // The paths are single-quoted for the shell, and stderr is joined to stdout so the report
    // holds the validator's messages too.
    const std::string command = std::string("node '") + validator + "' '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    std::string output;
    char buffer[4096];
    size_t read;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, read);
    // The result rests only on the command's exit status; the text output is just passed back.
    const int status = pclose(pipe);
    if (report)
        *report = output;
    return status == 0;
}
