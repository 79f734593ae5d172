// b3dm and pnts containers and their feature tables.
#include <gltf/TileReaders.h>

#include <gltf/JsonRead.h>

#include <cmath>
#include <cstring>
#include <string>

namespace GLTF {

namespace {

std::string number(std::uint64_t value) { return std::to_string(value); }

// The four table sections after a 28-byte header, checked against the
// container's own length, which is checked against the bytes held.
struct TileSections {
  ByteSpan featureJson, featureBinary, batchJson, batchBinary, rest;
  bool ok = false;
};

// Where the four table lengths stand in the header, and where the tables
// start. Early b3dm writers used a 20-byte header (batch length, batch
// table JSON length) or a 24-byte one (batch table JSON and binary lengths,
// batch length). As common readers do, the forms are told apart by the
// fields that would be the batch table lengths of the 28-byte header: a
// value of 0x22000000 or more is the text of the batch table ('{', '"') or
// the glb's magic, standing where the 28-byte form has a length.
struct LegacyForm {
  std::uint64_t headerLength = 28;
  int lengthAt[4] = {12, 16, 20, 24};  // -1: the form has no such table
};

LegacyForm legacyB3dmForm(ByteSpan header) {
  constexpr std::uint32_t kTextOrMagic = 0x22000000u;
  if (header.u32(20) >= kTextOrMagic) return LegacyForm{20, {-1, -1, 16, -1}};
  if (header.u32(24) >= kTextOrMagic) return LegacyForm{24, {-1, -1, 12, 16}};
  return LegacyForm{};
}

TileSections readTileHeader(ByteSpan bytes, const char* magic, ReadReport& report) {
  TileSections sections;
  if (!bytes.contains(0, 28)) {
    report.error(std::string(magic) + " of " + number(bytes.size) + " bytes is shorter than its 28-byte header");
    return sections;
  }
  if (std::memcmp(bytes.data, magic, 4) != 0) {
    report.error(std::string("file does not start with \"") + magic + "\"");
    return sections;
  }
  if (bytes.u32(4) != 1) report.warning(std::string(magic) + " version " + number(bytes.u32(4)) + " read as 1");
  const std::uint64_t length = bytes.u32(8);
  if (length > bytes.size) {
    report.error(std::string(magic) + " length " + number(length) + " exceeds the " + number(bytes.size) +
                 " bytes held");
    return sections;
  }
  if (length < bytes.size)
    report.warning(std::string(magic) + " is followed by " + number(bytes.size - length) + " bytes, ignored");
  const ByteSpan whole = bytes.sub(0, length);
  const LegacyForm form = std::strcmp(magic, "b3dm") == 0 ? legacyB3dmForm(bytes) : LegacyForm{};
  std::uint64_t at = form.headerLength;
  std::string where = magic;
  if (form.headerLength != 28) {
    report.warning("b3dm has the legacy " + number(form.headerLength) +
                   "-byte header of early 3D Tiles writers; read as such");
    where = "b3dm with the legacy " + number(form.headerLength) + "-byte header";
  }
  ByteSpan* parts[] = {&sections.featureJson, &sections.featureBinary, &sections.batchJson, &sections.batchBinary};
  const char* names[] = {"feature table JSON", "feature table binary", "batch table JSON", "batch table binary"};
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t partLength = form.lengthAt[i] < 0 ? 0 : bytes.u32(std::uint64_t(form.lengthAt[i]));
    if (!whole.contains(at, partLength)) {
      report.error(std::string(names[i]) + " of " + number(partLength) + " bytes reaches past the " +
                   number(length) + "-byte " + where);
      return sections;
    }
    *parts[i] = whole.sub(at, partLength);
    at += partLength;
  }
  sections.rest = whole.sub(at, length - at);
  sections.ok = true;
  return sections;
}

bool parseFeatureTable(ByteSpan json, rapidjson::Document& table, ReadReport& report) {
  if (json.empty()) return true;
  std::string error;
  if (!parseJson(reinterpret_cast<const char*>(json.data), json.size, table, error)) {
    report.warning("feature table: " + error);
    return false;
  }
  if (!table.IsObject()) {
    report.warning("feature table is not a JSON object");
    table.SetNull();
    return false;
  }
  return true;
}

// A property's place in the feature-table body: {"byteOffset": n}, with room
// for `length` bytes after it.
bool binaryReference(const rapidjson::Value* property, ByteSpan body, std::uint64_t length, const char* key,
                     ByteSpan& out, ReadReport& report) {
  const auto offset = jsonInteger(jsonMember(property, "byteOffset"), 0, INT64_MAX);
  if (!offset) {
    report.warning(std::string(key) + " has no valid \"byteOffset\", ignored");
    return false;
  }
  if (!body.contains(std::uint64_t(*offset), length)) {
    report.warning(std::string(key) + " at byte " + number(std::uint64_t(*offset)) + " needs " + number(length) +
                   " bytes of the " + number(body.size) + "-byte feature table body, ignored");
    return false;
  }
  out = body.sub(std::uint64_t(*offset), length);
  return true;
}

// A three-number property given either as a JSON array or as a reference
// to three 32-bit floats in the body.
bool readVec3(const rapidjson::Value& table, const char* key, ByteSpan body, std::array<double, 3>& out,
              ReadReport& report) {
  const rapidjson::Value* property = jsonMember(&table, key);
  if (property == nullptr) return false;
  if (property->IsArray()) {
    std::array<double, 3> values{};
    for (int i = 0; i < 3; ++i) {
      const auto v = jsonNumber(jsonElement(property, i));
      if (!v) {
        report.warning(std::string(key) + " is not an array of three numbers, ignored");
        return false;
      }
      values[i] = *v;
    }
    out = values;
    return true;
  }
  ByteSpan bytes;
  if (!binaryReference(property, body, 12, key, bytes, report)) return false;
  for (int i = 0; i < 3; ++i) {
    const double v = bytes.f32(4 * i);
    if (!std::isfinite(v)) {
      report.warning(std::string(key) + " holds a value that is not finite, ignored");
      return false;
    }
    out[i] = v;
  }
  return true;
}

}  // namespace

B3DMContent readB3DM(ByteSpan bytes) {
  B3DMContent b3dm;
  const TileSections sections = readTileHeader(bytes, "b3dm", b3dm.report);
  if (!sections.ok) return b3dm;
  rapidjson::Document table;
  if (parseFeatureTable(sections.featureJson, table, b3dm.report) && table.IsObject())
    b3dm.hasRtcCenter = readVec3(table, "RTC_CENTER", sections.featureBinary, b3dm.rtcCenter, b3dm.report);
  if (sections.rest.empty()) {
    b3dm.report.error("b3dm holds no glb");
    return b3dm;
  }
  b3dm.glb = sections.rest;
  return b3dm;
}

namespace {

void readColors(const rapidjson::Value& table, ByteSpan body, PntsContent& pnts) {
  const std::uint64_t n = pnts.pointCount;
  ByteSpan bytes;
  if (const rapidjson::Value* rgba = jsonMember(&table, "RGBA")) {
    if (binaryReference(rgba, body, n * 4, "RGBA", bytes, pnts.report)) {
      pnts.colors.assign(bytes.data, bytes.data + n * 4);
      return;
    }
  }
  if (const rapidjson::Value* rgb = jsonMember(&table, "RGB")) {
    if (binaryReference(rgb, body, n * 3, "RGB", bytes, pnts.report)) {
      pnts.colors.resize(n * 4);
      for (std::uint64_t i = 0; i < n; ++i) {
        std::memcpy(&pnts.colors[4 * i], bytes.data + 3 * i, 3);
        pnts.colors[4 * i + 3] = 255;
      }
      return;
    }
  }
  if (const rapidjson::Value* rgb565 = jsonMember(&table, "RGB565")) {
    if (binaryReference(rgb565, body, n * 2, "RGB565", bytes, pnts.report)) {
      pnts.colors.resize(n * 4);
      for (std::uint64_t i = 0; i < n; ++i) {
        const unsigned value = bytes.data[2 * i] | unsigned(bytes.data[2 * i + 1]) << 8;
        pnts.colors[4 * i] = static_cast<unsigned char>(((value >> 11) & 31) * 255 / 31);
        pnts.colors[4 * i + 1] = static_cast<unsigned char>(((value >> 5) & 63) * 255 / 63);
        pnts.colors[4 * i + 2] = static_cast<unsigned char>((value & 31) * 255 / 31);
        pnts.colors[4 * i + 3] = 255;
      }
      return;
    }
  }
  // One colour for every point: a JSON array of four numbers 0..255 or a
  // reference to four bytes in the body.
  if (const rapidjson::Value* constant = jsonMember(&table, "CONSTANT_RGBA")) {
    unsigned char rgba[4];
    bool valid = true;
    if (constant->IsArray()) {
      valid = jsonArraySize(constant) == 4;
      for (int c = 0; valid && c < 4; ++c) {
        const auto value = jsonInteger(jsonElement(constant, c), 0, 255);
        valid = value.has_value();
        rgba[c] = valid ? static_cast<unsigned char>(*value) : 0;
      }
    } else {
      valid = binaryReference(constant, body, 4, "CONSTANT_RGBA", bytes, pnts.report);
      if (valid) std::memcpy(rgba, bytes.data, 4);
    }
    if (!valid) {
      pnts.report.warning("CONSTANT_RGBA is not four numbers 0 to 255, ignored");
      return;
    }
    pnts.colors.resize(n * 4);
    for (std::uint64_t i = 0; i < n; ++i) std::memcpy(&pnts.colors[4 * i], rgba, 4);
  }
}

bool readPositions(const rapidjson::Value& table, ByteSpan body, PntsContent& pnts) {
  const std::uint64_t n = pnts.pointCount;
  ByteSpan bytes;
  if (const rapidjson::Value* position = jsonMember(&table, "POSITION")) {
    if (!binaryReference(position, body, n * 12, "POSITION", bytes, pnts.report)) return false;
    pnts.positions.resize(n * 3);
    for (std::uint64_t i = 0; i < n * 3; ++i) pnts.positions[i] = bytes.f32(4 * i);
    return true;
  }
  const rapidjson::Value* quantized = jsonMember(&table, "POSITION_QUANTIZED");
  if (quantized == nullptr) {
    pnts.report.error("pnts has neither POSITION nor POSITION_QUANTIZED");
    return false;
  }
  std::array<double, 3> offset{}, scale{};
  if (!readVec3(table, "QUANTIZED_VOLUME_OFFSET", body, offset, pnts.report) ||
      !readVec3(table, "QUANTIZED_VOLUME_SCALE", body, scale, pnts.report)) {
    pnts.report.error("POSITION_QUANTIZED needs QUANTIZED_VOLUME_OFFSET and QUANTIZED_VOLUME_SCALE");
    return false;
  }
  if (!binaryReference(quantized, body, n * 6, "POSITION_QUANTIZED", bytes, pnts.report)) return false;
  // The volume's offset is usually Earth-centred: it joins the RTC centre in
  // double precision, and the floats keep only the small part.
  pnts.positions.resize(n * 3);
  for (std::uint64_t i = 0; i < n * 3; ++i) {
    const unsigned q = bytes.data[2 * i] | unsigned(bytes.data[2 * i + 1]) << 8;
    pnts.positions[i] = static_cast<float>(q * scale[i % 3] / 65535.0);
  }
  for (int axis = 0; axis < 3; ++axis) pnts.rtcCenter[axis] += offset[axis];
  return true;
}

}  // namespace

PntsContent readPnts(ByteSpan bytes) {
  PntsContent pnts;
  ReadReport& report = pnts.report;
  const TileSections sections = readTileHeader(bytes, "pnts", report);
  if (!sections.ok) return pnts;
  rapidjson::Document table;
  if (!parseFeatureTable(sections.featureJson, table, report) || !table.IsObject()) {
    report.error("pnts has no readable feature table");
    return pnts;
  }
  const auto count = jsonInteger(jsonMember(&table, "POINTS_LENGTH"), 0, UINT32_MAX);
  if (!count) {
    report.error("pnts has no valid POINTS_LENGTH");
    return pnts;
  }
  // Draco-compressed points keep their data in a compressed buffer that the
  // feature table's offsets do not describe.
  if (jsonMember(jsonMember(&table, "extensions"), "3DTILES_draco_point_compression") != nullptr) {
    report.error("pnts holds Draco-compressed points (3DTILES_draco_point_compression), which are not read");
    return pnts;
  }
  pnts.pointCount = static_cast<std::uint32_t>(*count);
  const ByteSpan body = sections.featureBinary;
  pnts.hasRtcCenter = readVec3(table, "RTC_CENTER", body, pnts.rtcCenter, report);
  if (!readPositions(table, body, pnts)) {
    if (report.ok()) report.error("pnts positions are unreadable");
    pnts.pointCount = 0;
    pnts.positions.clear();
    return pnts;
  }
  readColors(table, body, pnts);
  ByteSpan normalBytes;
  if (const rapidjson::Value* normal = jsonMember(&table, "NORMAL")) {
    const std::uint64_t n = pnts.pointCount;
    if (binaryReference(normal, body, n * 12, "NORMAL", normalBytes, report)) {
      pnts.normals.resize(n * 3);
      for (std::uint64_t i = 0; i < n * 3; ++i) pnts.normals[i] = normalBytes.f32(4 * i);
    }
  }
  return pnts;
}

}  // namespace GLTF
