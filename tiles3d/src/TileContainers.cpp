// b3dm, glb and pnts containers.
#include <tiles3d/TileContainers.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Writes the value as four bytes, least significant first, whatever the host's byte order; 28
// becomes 1C 00 00 00.
void AppendU32(std::string& out, uint32_t value)
{
    const char bytes[4] = {char(value & 0xff), char((value >> 8) & 0xff), char((value >> 16) & 0xff),
                           char((value >> 24) & 0xff)};
    out.append(bytes, 4);
}

// Pads `text` with `fill` until `offset + text.size()` is a multiple of 8.
void PadTo8(std::string& text, size_t offset, char fill)
{
    // An offset of 28 and a 17-byte text reach 45, so three fills make it 48; a text that already
    // ends on a boundary is left as it is.
    while ((offset + text.size()) % 8 != 0)
        text.push_back(fill);
}

// Four magic bytes, then six little-endian 32-bit fields: version 1, the whole file's length and
// the four table lengths, 28 bytes in all.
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

// Four magic bytes plus six 4-byte fields, as written by AppendHeader.
constexpr size_t kHeaderLength = 28;

} // namespace

size_t PaddingTo8(size_t length)
{
    // The outer modulo makes an aligned length need 0 rather than 8: 13 gives 3, 16 gives 0.
    return (8 - length % 8) % 8;
}

// Returns the header and both tables but not the glb. byteLength already counts the glb and its
// padding, so the caller must append exactly glbLength bytes and then PaddingTo8(glbLength) zeros,
// as EncodeB3dm does.
std::string B3dmHead(size_t glbLength, const std::vector<uint32_t>& batchIds)
{
    rapidjson::StringBuffer featureBuffer;
    {
        rapidjson::Writer<rapidjson::StringBuffer> writer(featureBuffer);
        writer.StartObject();
        // One batch entry per id; the feature table has no binary body.
        writer.Key("BATCH_LENGTH");
        writer.Uint(static_cast<unsigned>(batchIds.size()));
        writer.EndObject();
    }
    std::string featureJson = featureBuffer.GetString();
    // Spaces pad the table so that the next part starts 8-aligned from the start of the file.
    // {"BATCH_LENGTH":3} is 18 bytes; 28 + 18 = 46, so two spaces make it 20.
    PadTo8(featureJson, kHeaderLength, ' ');

    std::string batchJson;
    // With no ids the batch table is left out and its length is zero.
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
        // Counting from the feature table's end keeps the glb's start 8-aligned.
        PadTo8(batchJson, kHeaderLength + featureJson.size(), ' ');
    }

    // With a 20-byte feature table, no batch table and a 1001-byte glb: 28 + 20 + 0 + 1001 + 7 =
    // 1056.
    const size_t length = kHeaderLength + featureJson.size() + batchJson.size() + glbLength + PaddingTo8(glbLength);
    std::string out;
    out.reserve(kHeaderLength + featureJson.size() + batchJson.size());
    // Both binary lengths are zero because the tables hold JSON only.
    AppendHeader(out, "b3dm", length, featureJson.size(), 0, batchJson.size(), 0);
    out += featureJson;
    out += batchJson;
    return out;
}

std::string EncodeB3dm(const std::vector<unsigned char>& glb, const std::vector<uint32_t>& batchIds)
{
    std::string out = B3dmHead(glb.size(), batchIds);
    out.append(reinterpret_cast<const char*>(glb.data()), glb.size());
    // These zeros match the padding that B3dmHead counted in byteLength.
    out.append(PaddingTo8(glb.size()), '\0');
    return out;
}

namespace {

// The pnts file's header and feature-table JSON; the body (positions, then
// colours and normals when `withColours`, `withNormals`) follows, padded
// with zeros to a multiple of 8 bytes.
std::string PntsHead(size_t count, bool withColours, bool withNormals)
{
    // Positions come first, at byte offset 0, with three 4-byte floats (12 bytes) per point.
    std::string json = "{\"POINTS_LENGTH\":" + std::to_string(count) + ",\"POSITION\":{\"byteOffset\":0}";
    // With 10 points and both options, RGBA starts at 120 and NORMAL at 160, and the body ends at
    // 280.
    size_t offset = 12 * count;
    if (withColours) {
        json += ",\"RGBA\":{\"byteOffset\":" + std::to_string(offset) + "}";
        offset += 4 * count;
    }
    if (withNormals) {
        json += ",\"NORMAL\":{\"byteOffset\":" + std::to_string(offset) + "}";
        offset += 12 * count;
    }
    json += "}";
    // Padding makes the binary body start 8-aligned in the file.
    PadTo8(json, kHeaderLength, ' ');
    // The body length includes its trailing zeros, so both featureBinary and byteLength count
    // them.
    const size_t body = offset + PaddingTo8(offset);
    std::string out;
    out.reserve(kHeaderLength + json.size());
    AppendHeader(out, "pnts", kHeaderLength + json.size() + body, json.size(), body, 0, 0);
    out += json;
    return out;
}

// The pieces of a pnts file, in order; the zeros that pad it come last.
std::vector<FilePiece> PntsPieces(const std::string& head, const std::vector<float>& positions,
                                  const std::vector<uint8_t>& colours, const std::vector<float>& normals,
                                  bool withColours, bool withNormals)
{
    // At most seven of these zeros are used.
    static const char kZeros[8] = {};
    // A trailing partial point is dropped: 10 floats give 3 points.
    const size_t count = positions.size() / 3;
    // The pieces point into head and the vectors rather than copying them, so those must outlive
    // the pieces.
    std::vector<FilePiece> pieces{{head.data(), head.size()}, {positions.data(), 12 * count}};
    size_t body = 12 * count;
    if (withColours) {
        // WithColours has checked that this size is four bytes per point, which keeps the sum
        // equal to PntsHead's body.
        pieces.push_back({colours.data(), colours.size()});
        body += colours.size();
    }
    if (withNormals) {
        // Normals are floats, so each one takes four bytes.
        pieces.push_back({normals.data(), 4 * normals.size()});
        body += 4 * normals.size();
    }
    pieces.push_back({kZeros, PaddingTo8(body)});
    return pieces;
}

bool WithColours(const std::vector<float>& positions, const std::vector<uint8_t>& colours)
{
    // Colours are written only when there are exactly four bytes per point; any other size leaves
    // out RGBA.
    return !colours.empty() && colours.size() == 4 * (positions.size() / 3);
}

bool WithNormals(const std::vector<float>& positions, const std::vector<float>& normals)
{
    // Normals need exactly three floats per point.
    return !normals.empty() && normals.size() == 3 * (positions.size() / 3);
}

} // namespace

std::string EncodePnts(const std::vector<float>& positions, const std::vector<uint8_t>& colours,
                       const std::vector<float>& normals)
{
    // Both encoders choose the optional parts the same way, so the head's offsets match the
    // pieces.
    const bool withColours = WithColours(positions, colours), withNormals = WithNormals(positions, normals);
    const std::string head = PntsHead(positions.size() / 3, withColours, withNormals);
    std::string out;
    for (const FilePiece& piece : PntsPieces(head, positions, colours, normals, withColours, withNormals))
        out.append(static_cast<const char*>(piece.data), piece.size);
    return out;
}

bool WritePnts(const std::string& path, const std::vector<float>& positions, const std::vector<uint8_t>& colours,
               const std::vector<float>& normals)
{
    const bool withColours = WithColours(positions, colours), withNormals = WithNormals(positions, normals);
    const std::string head = PntsHead(positions.size() / 3, withColours, withNormals);
    // The pieces go to the file directly, without first building the whole file in memory as
    // EncodePnts does.
    return WriteFilePieces(path, PntsPieces(head, positions, colours, normals, withColours, withNormals));
}

bool WriteFilePieces(const std::string& path, const std::vector<FilePiece>& pieces)
{
    // This form does not throw. If the directories cannot be made, the failure shows up when the
    // file is opened below.
    std::error_code error;
    const std::filesystem::path file(path);
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), error);
    // trunc replaces any existing file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    // Large pieces go from where they lie straight to the file; the stream
    // copies only the small ones into its buffer.
    for (const FilePiece& piece : pieces)
        out.write(static_cast<const char*>(piece.data), static_cast<std::streamsize>(piece.size));
    out.close();
    // Closing flushes the stream, so the state checked afterwards covers every write and the
    // flush.
    return static_cast<bool>(out);
}
