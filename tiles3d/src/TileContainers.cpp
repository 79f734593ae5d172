// b3dm, glb and pnts containers.
#include <tiles3d/TileContainers.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

void AppendU32(std::string& out, uint32_t value)
{
    const char bytes[4] = {char(value & 0xff), char((value >> 8) & 0xff), char((value >> 16) & 0xff),
                           char((value >> 24) & 0xff)};
    out.append(bytes, 4);
}

// Pads `text` with `fill` until `offset + text.size()` is a multiple of 8.
void PadTo8(std::string& text, size_t offset, char fill)
{
    while ((offset + text.size()) % 8 != 0)
        text.push_back(fill);
}

void AppendHeader(std::string& out, const char* magic, size_t byteLength, size_t featureJson,
                  size_t featureBinary, size_t batchJson, size_t batchBinary)
{
    out.append(magic, 4);
    AppendU32(out, 1);
    AppendU32(out, static_cast<uint32_t>(byteLength));
    AppendU32(out, static_cast<uint32_t>(featureJson));
    AppendU32(out, static_cast<uint32_t>(featureBinary));
    AppendU32(out, static_cast<uint32_t>(batchJson));
    AppendU32(out, static_cast<uint32_t>(batchBinary));
}

constexpr size_t kHeaderLength = 28;

} // namespace

std::string EncodeB3dm(const std::vector<unsigned char>& glb, const std::vector<uint32_t>& batchIds)
{
    rapidjson::StringBuffer featureBuffer;
    {
        rapidjson::Writer<rapidjson::StringBuffer> writer(featureBuffer);
        writer.StartObject();
        writer.Key("BATCH_LENGTH");
        writer.Uint(static_cast<unsigned>(batchIds.size()));
        writer.EndObject();
    }
    std::string featureJson = featureBuffer.GetString();
    PadTo8(featureJson, kHeaderLength, ' ');

    std::string batchJson;
    if (!batchIds.empty()) {
        rapidjson::StringBuffer batchBuffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(batchBuffer);
        writer.StartObject();
        writer.Key("id");
        writer.StartArray();
        for (uint32_t id : batchIds)
            writer.Uint(id);
        writer.EndArray();
        writer.EndObject();
        batchJson = batchBuffer.GetString();
        PadTo8(batchJson, kHeaderLength + featureJson.size(), ' ');
    }

    std::string glbPadded(reinterpret_cast<const char*>(glb.data()), glb.size());
    PadTo8(glbPadded, 0, '\0');
    const size_t length = kHeaderLength + featureJson.size() + batchJson.size() + glbPadded.size();
    std::string out;
    out.reserve(length);
    AppendHeader(out, "b3dm", length, featureJson.size(), 0, batchJson.size(), 0);
    out += featureJson;
    out += batchJson;
    out += glbPadded;
    return out;
}

std::string EncodePnts(const std::vector<float>& positions, const std::vector<uint8_t>& colours,
                       const std::vector<float>& normals)
{
    const size_t count = positions.size() / 3;
    const bool withColours = !colours.empty() && colours.size() == 4 * count;
    const bool withNormals = !normals.empty() && normals.size() == 3 * count;

    std::string json = "{\"POINTS_LENGTH\":" + std::to_string(count) + ",\"POSITION\":{\"byteOffset\":0}";
    size_t offset = 12 * count;
    if (withColours) {
        json += ",\"RGBA\":{\"byteOffset\":" + std::to_string(offset) + "}";
        offset += 4 * count;
    }
    if (withNormals)
        json += ",\"NORMAL\":{\"byteOffset\":" + std::to_string(offset) + "}";
    json += "}";
    PadTo8(json, kHeaderLength, ' ');

    std::string body(reinterpret_cast<const char*>(positions.data()), 12 * count);
    if (withColours)
        body.append(reinterpret_cast<const char*>(colours.data()), colours.size());
    if (withNormals)
        body.append(reinterpret_cast<const char*>(normals.data()), 4 * normals.size());
    PadTo8(body, 0, '\0');

    const size_t length = kHeaderLength + json.size() + body.size();
    std::string out;
    out.reserve(length);
    AppendHeader(out, "pnts", length, json.size(), body.size(), 0, 0);
    out += json;
    out += body;
    return out;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::error_code error;
    const std::filesystem::path file(path);
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}
