// The container readers on well-formed and on hostile bytes: every length is
// checked against the bytes held, and a refusal says why.
#include <gltf/FuzzEntries.h>
#include <gltf/GLBReader.h>
#include <gltf/TileReaders.h>

#include <testdata/GltfTiles.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using testdata::Bytes;

// Views the test buffer without copying it; the span is valid only while bytes lives.
GLTF::ByteSpan Span(const Bytes& bytes) { return GLTF::ByteSpan(bytes.data(), bytes.size()); }

// Writes value little-endian at byte offset at, overwriting a header or chunk field in place; at +
// 4 must not exceed the buffer's size.
void Put32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Joins every error so that a test can find its expected reason anywhere in the report.
std::string AllErrors(const GLTF::ReadReport& report) {
  std::string text;
  for (const std::string& e : report.errors) text += e + "; ";
  return text;
}

// A minimal version-2 glb with a 27-byte JSON chunk and an 8-byte BIN chunk. It serves as the
// payload of the b3dm and pnts-free cases and is mutated directly in the glb cases.
const Bytes kGlb = testdata::WrapGlb2("{\"asset\":{\"version\":\"2.0\"}}", {1, 2, 3, 4, 5, 6, 7, 8});

// make builds fresh bytes on each call, so one case's mutation never leaks into another; reason is
// matched as a substring of the joined errors.
struct HostileCase {
  const char* name;
  std::function<Bytes()> make;
  const char* reason;  // part of the error
};

// Every case would make a trusting reader slice or allocate past the bytes.
const HostileCase kHostileB3dm[] = {
    {"cut inside the header", [] { const Bytes b = testdata::WrapB3dm(kGlb); return Bytes(b.begin(), b.begin() + 20); },
     "shorter than its 28-byte header"},
    {"wrong magic", [] { Bytes b = testdata::WrapB3dm(kGlb); b[0] = 'x'; return b; }, "does not start with"},
    {"length overstated", [] { Bytes b = testdata::WrapB3dm(kGlb); Put32(b, 8, uint32_t(b.size() + 100)); return b; },
     "exceeds"},
    {"feature table overstated", [] { Bytes b = testdata::WrapB3dm(kGlb); Put32(b, 12, 5000); return b; },
     "feature table JSON"},
    {"sections that wrap 32 bits", [] {
       // Offsets 12, 16, 20 and 24 hold the b3dm header's four table lengths. Setting each to
       // 0xFFFFFFF0 makes their 32-bit sum wrap to a small number, which a reader adding in 32
       // bits would accept as fitting.
       Bytes b = testdata::WrapB3dm(kGlb);
       for (size_t at : {12, 16, 20, 24}) Put32(b, at, 0xFFFFFFF0u);
       return b; }, "reaches past"},
    {"batch table binary overstated", [] { Bytes b = testdata::WrapB3dm(kGlb); Put32(b, 24, uint32_t(b.size())); return b; },
     "batch table binary"},
    {"no glb", [] { return testdata::WrapB3dm({}, "{\"BATCH_LENGTH\":0}"); }, "holds no glb"},
    {"legacy 20-byte header whose batch table is overstated",
     [] { Bytes b = testdata::WrapLegacyB3dm(20, kGlb, 1, "{\"id\":[7]}"); Put32(b, 16, 4000); return b; },
     "batch table JSON of 4000 bytes reaches past the 94-byte b3dm with the legacy 20-byte header"},
    {"legacy 24-byte header whose batch table binary is overstated",
     [] { Bytes b = testdata::WrapLegacyB3dm(24, kGlb, 1, "{\"id\":[7]}", Bytes(8, 1)); Put32(b, 16, 4000); return b; },
     "batch table binary of 4000 bytes reaches past"},
};

// Every refusal must leave glb empty and name its reason. The fuzz entry then runs on the same
// bytes and must return without reading past them. In the legacy cases, offset 16 holds the batch
// table JSON length in the 20-byte form and the batch table binary length in the 24-byte form, as
// the two expected reasons show.
TEST(TileReaders, HostileB3dmIsRefusedWithAReason) {
  for (const HostileCase& c : kHostileB3dm) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.make();
    const GLTF::B3DMContent b3dm = GLTF::readB3DM(Span(bytes));
    EXPECT_TRUE(b3dm.glb.empty());
    EXPECT_NE(AllErrors(b3dm.report).find(c.reason), std::string::npos) << AllErrors(b3dm.report);
    GLTF::fuzzReadB3DM(bytes.data(), bytes.size());
  }
}

// Early writers: magic, version, length, then two (or three) numbers, the
// batch table and the glb. The header's own fields tell the form, whatever
// follows it.
TEST(TileReaders, LegacyB3dmHeadersAreReadFromTheirFields) {
  const struct {
    const char* name;
    Bytes bytes;
    const char* warning;
  } cases[] = {
      {"20 bytes, glb right after", testdata::WrapLegacyB3dm(20, kGlb), "legacy 20-byte header"},
      {"20 bytes with a batch table", testdata::WrapLegacyB3dm(20, kGlb, 2, "{\"id\":[7,8]}"), "legacy 20-byte header"},
      {"24 bytes, glb right after", testdata::WrapLegacyB3dm(24, kGlb), "legacy 24-byte header"},
      {"24 bytes with a batch table", testdata::WrapLegacyB3dm(24, kGlb, 2, "{\"id\":[7,8]}"),
       "legacy 24-byte header"},
      {"24 bytes with a batch table and its binary part",
       testdata::WrapLegacyB3dm(24, kGlb, 2, "{\"id\":{\"byteOffset\":0}}", Bytes{7, 0, 0, 0, 8, 0, 0, 0}),
       "legacy 24-byte header"},
  };
  // Each legacy form must yield the same glb byte for byte, with no RTC centre and exactly one
  // warning that names the header size found.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const GLTF::B3DMContent b3dm = GLTF::readB3DM(Span(c.bytes));
    ASSERT_TRUE(b3dm.report.ok()) << AllErrors(b3dm.report);
    ASSERT_EQ(b3dm.glb.size, kGlb.size());
    EXPECT_EQ(Bytes(b3dm.glb.data, b3dm.glb.data + b3dm.glb.size), kGlb);
    EXPECT_FALSE(b3dm.hasRtcCenter);
    ASSERT_EQ(b3dm.report.warnings.size(), 1u);
    EXPECT_NE(b3dm.report.warnings[0].find(c.warning), std::string::npos) << b3dm.report.warnings[0];
  }
}

// Offset 4 is the glb version, 8 the total length, 12 the JSON chunk length and 16 the JSON chunk
// type. The BIN chunk's length field sits 16 bytes before the end, because the 8 BIN data bytes
// follow its 8-byte chunk header.
const HostileCase kHostileGlb[] = {
    {"cut inside the header", [] { return Bytes(kGlb.begin(), kGlb.begin() + 12); }, "shorter than its 20-byte header"},
    {"wrong magic", [] { Bytes b = kGlb; b[1] = 'L'; return b; }, "does not start with"},
    {"version 3", [] { Bytes b = kGlb; Put32(b, 4, 3); return b; }, "neither 1 nor 2"},
    {"length overstated", [] { Bytes b = kGlb; Put32(b, 8, uint32_t(b.size() + 4)); return b; }, "exceeds"},
    {"JSON chunk overstated", [] { Bytes b = kGlb; Put32(b, 12, 0xFFFFFFFFu); return b; }, "JSON of"},
    {"BIN chunk overstated", [] { Bytes b = kGlb; Put32(b, b.size() - 16, 0x7FFFFFFFu); return b; }, "BIN chunk of"},
    {"BIN chunk header cut off", [] { Bytes b(kGlb.begin(), kGlb.end() - 12); Put32(b, 8, uint32_t(b.size())); return b; },
     "BIN chunk header"},
    {"first chunk not JSON", [] { Bytes b = kGlb; Put32(b, 16, 0x004E4942); return b; }, "not JSON"},
};

// In the cut-header case, dropping the last 12 bytes removes the BIN data and its type field and
// leaves a 4-byte fragment. The total length is rewritten to match, so only the cut chunk header
// is wrong.
TEST(TileReaders, HostileGlbIsRefusedWithAReason) {
  for (const HostileCase& c : kHostileGlb) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.make();
    const GLTF::GLBContent glb = GLTF::readGLB(Span(bytes));
    // Version 0 marks a refused glb, whatever the cause.
    EXPECT_EQ(glb.version, 0);
    EXPECT_NE(AllErrors(glb.report).find(c.reason), std::string::npos) << AllErrors(glb.report);
    GLTF::fuzzReadGLB(bytes.data(), bytes.size());
  }
}

TEST(TileReaders, GlbChunksOfBothVersions) {
  const GLTF::GLBContent two = GLTF::readGLB(Span(kGlb));
  ASSERT_TRUE(two.report.ok()) << AllErrors(two.report);
  EXPECT_EQ(two.version, 2);
  // Exactly 27 characters are compared, so any padding after the JSON is not relied on.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(two.json.data), 27), "{\"asset\":{\"version\":\"2.0\"}}");
  ASSERT_EQ(two.bin.size, 8u);
  EXPECT_EQ(two.bin.data[7], 8);

  // Version 1 has a 20-byte header and no chunk headers, so its JSON starts at byte 20 and the
  // binary body follows the JSON directly.
  const Bytes v1 = testdata::WrapGlb1("{\"asset\":{\"version\":\"1.0\"}}", {9, 8, 7});
  const GLTF::GLBContent one = GLTF::readGLB(Span(v1));
  ASSERT_TRUE(one.report.ok()) << AllErrors(one.report);
  EXPECT_EQ(one.version, 1);
  EXPECT_EQ(one.json.data, v1.data() + 20);
  ASSERT_EQ(one.bin.size, 3u);
  EXPECT_EQ(one.bin.data[0], 9);
}

// One feature table layout and the RTC centre expected from it; x, y and z must stay zero when has
// is false.
struct RtcCase {
  const char* name;
  std::string featureJson;
  Bytes featureBinary;
  bool has;
  double x, y, z;
};

TEST(TileReaders, B3dmRtcCenterInEveryForm) {
  // In the binary-reference case, three floats sit at offset 8 after 8 zero bytes. With byteOffset
  // 4, the 12 float bytes would end at 16, past the 8 bytes held, so no centre is read. A
  // two-number array and a non-object feature table likewise give no centre.
  const RtcCase cases[] = {
      {"absent", "{\"BATCH_LENGTH\":0}", {}, false, 0, 0, 0},
      {"no feature table", "", {}, false, 0, 0, 0},
      {"integers", "{\"RTC_CENTER\":[1215000,-4736000,4081600]}", {}, true, 1215000, -4736000, 4081600},
      {"decimals", "{\"RTC_CENTER\":[1215000.0,-4736000.0,4081600.0]}", {}, true, 1215000, -4736000, 4081600},
      {"binary reference", "{\"BATCH_LENGTH\":0,\"RTC_CENTER\":{\"byteOffset\":8}}",
       [] { Bytes b(8, 0); Bytes f = testdata::FloatBytes({1024.5f, -2048.0f, 4096.25f}); b.insert(b.end(), f.begin(), f.end()); return b; }(),
       true, 1024.5, -2048, 4096.25},
      {"reference past the body", "{\"RTC_CENTER\":{\"byteOffset\":4}}", Bytes(8, 0), false, 0, 0, 0},
      {"two numbers", "{\"RTC_CENTER\":[1,2]}", {}, false, 0, 0, 0},
      {"not an object", "[1,2,3]", {}, false, 0, 0, 0},
  };
  for (const RtcCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case carries a batch table JSON and a 4-byte batch table binary after the feature
    // table, so the glb sits behind all four sections.
    const Bytes bytes =
        testdata::WrapB3dm(kGlb, c.featureJson, c.featureBinary, "{\"id\":[1]}", Bytes{0xAA, 0xBB, 0xCC, 0xDD});
    const GLTF::B3DMContent b3dm = GLTF::readB3DM(Span(bytes));
    // A missing or malformed RTC centre is not an error: the report stays ok and only hasRtcCenter
    // and rtcCenter differ.
    ASSERT_TRUE(b3dm.report.ok()) << AllErrors(b3dm.report);
    EXPECT_EQ(b3dm.hasRtcCenter, c.has);
    EXPECT_EQ(b3dm.rtcCenter[0], c.x);
    EXPECT_EQ(b3dm.rtcCenter[1], c.y);
    EXPECT_EQ(b3dm.rtcCenter[2], c.z);
    // The glb is found after all four table sections.
    ASSERT_EQ(b3dm.glb.size, kGlb.size());
    EXPECT_EQ(std::memcmp(b3dm.glb.data, kGlb.data(), kGlb.size()), 0);
  }
}

// Joins byte parts in order, used to lay out feature table bodies at known offsets.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Colours are expected as RGBA bytes, four per point. An empty vector means the attribute must be
// absent, and rtc is the centre expected per axis.
struct PntsCase {
  const char* name;
  std::string featureJson;
  Bytes body;
  std::vector<float> positions;
  std::vector<unsigned char> colors;
  std::vector<float> normals;
  std::array<double, 3> rtc;
};

TEST(TileReaders, PntsAttributesInTheirForms) {
  // Two points of three floats each fill 24 bytes, so in most cases the next attribute starts at
  // offset 24.
  const Bytes two = testdata::FloatBytes({1, 2, 3, 4, 5, 6});
  // RGB565 values are little-endian: 0xF800 sets all five red bits and 0x07FF all six green and
  // five blue bits, expanding to (255, 0, 0) and (0, 255, 255) with alpha 255. In the RGBA case,
  // the RGB section is 8 bytes although two points need 6, which places RGBA at offset 32. In the
  // last case, RGB at 28 needs 6 bytes up to 34, past the 30 given, so colours are omitted without
  // an error.
  const PntsCase cases[] = {
      {"RGB gets alpha 255", R"({"POINTS_LENGTH":2,"POSITION":{"byteOffset":0},"RGB":{"byteOffset":24}})",
       Concat({two, {10, 20, 30, 40, 50, 60}}), {1, 2, 3, 4, 5, 6}, {10, 20, 30, 255, 40, 50, 60, 255}, {}, {}},
      {"RGBA wins over RGB",
       R"({"POINTS_LENGTH":2,"POSITION":{"byteOffset":0},"RGB":{"byteOffset":24},"RGBA":{"byteOffset":32}})",
       Concat({two, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}}), {1, 2, 3, 4, 5, 6},
       {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}},
      {"RGB565 expanded", R"({"POINTS_LENGTH":2,"POSITION":{"byteOffset":0},"RGB565":{"byteOffset":24}})",
       Concat({two, {0x00, 0xF8, 0xFF, 0x07}}), {1, 2, 3, 4, 5, 6}, {255, 0, 0, 255, 0, 255, 255, 255}, {}, {}},
      {"positions after a gap, normals, RTC",
       R"({"POINTS_LENGTH":2,"POSITION":{"byteOffset":16},"NORMAL":{"byteOffset":40},"RTC_CENTER":[7,8,9]})",
       Concat({Bytes(16, 0), two, testdata::FloatBytes({0, 0, 1, 0, 1, 0})}), {1, 2, 3, 4, 5, 6}, {},
       {0, 0, 1, 0, 1, 0}, {7, 8, 9}},
      // Quantized positions come relative to the volume's offset, which joins
      // the RTC centre in double precision: an Earth-centred offset rounded to
      // floats would move points by centimetres to decimetres.
      {"quantized positions",
       R"({"POINTS_LENGTH":1,"POSITION_QUANTIZED":{"byteOffset":0},"QUANTIZED_VOLUME_OFFSET":[10,20,30],)"
       R"("QUANTIZED_VOLUME_SCALE":[65535,655.35,1]})",
       Bytes{0, 0, 100, 0, 0xFF, 0xFF}, {0, 1, 1}, {}, {}, {10, 20, 30}},
      {"quantized positions far from the Earth's centre, with an RTC centre",
       R"({"POINTS_LENGTH":2,"POSITION_QUANTIZED":{"byteOffset":0},"RTC_CENTER":[1,2,3],)"
       R"("QUANTIZED_VOLUME_OFFSET":[1215000.123,-4736000.456,4081600.789],"QUANTIZED_VOLUME_SCALE":[10,20,40]})",
       Bytes{0xFF, 0xFF, 0, 0, 0, 0x80, 0, 0, 0xFF, 0xFF, 0, 0}, {10, 0, 20.000305f, 0, 20, 0}, {}, {},
       {1215001.123, -4735998.456, 4081603.789}},
      {"one constant colour for all, as numbers",
       R"({"POINTS_LENGTH":2,"POSITION":{"byteOffset":0},"CONSTANT_RGBA":[255,128,0,77]})", two,
       {1, 2, 3, 4, 5, 6}, {255, 128, 0, 77, 255, 128, 0, 77}, {}, {}},
      {"one constant colour for all, in the body",
       R"({"POINTS_LENGTH":2,"POSITION":{"byteOffset":0},"CONSTANT_RGBA":{"byteOffset":24}})",
       Concat({two, {9, 8, 7, 6}}), {1, 2, 3, 4, 5, 6}, {9, 8, 7, 6, 9, 8, 7, 6}, {}, {}},
      {"per-point colours win over the constant one",
       R"({"POINTS_LENGTH":2,"POSITION":{"byteOffset":0},"RGBA":{"byteOffset":24},"CONSTANT_RGBA":[1,1,1,1]})",
       Concat({two, {1, 2, 3, 4, 5, 6, 7, 8}}), {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}},
      {"colour past the body is left out", R"({"POINTS_LENGTH":2,"POSITION":{"byteOffset":0},"RGB":{"byteOffset":28}})",
       Concat({two, {1, 2, 3, 4, 5, 6}}), {1, 2, 3, 4, 5, 6}, {}, {}, {}},
  };
  for (const PntsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = testdata::WrapPnts(c.featureJson, c.body);
    const GLTF::PntsContent pnts = GLTF::readPnts(Span(bytes));
    ASSERT_TRUE(pnts.report.ok()) << AllErrors(pnts.report);
    // The point count is implied by the expected positions, three floats per point.
    EXPECT_EQ(pnts.pointCount, c.positions.size() / 3);
    ASSERT_EQ(pnts.positions.size(), c.positions.size());
    // Quantized (0, 100, 65535) over scale (65535, 655.35, 1) gives (0, 1, 1). In the far case,
    // (65535, 0, 32768) over scale (10, 20, 40) gives (10, 0, 32768/65535·40 ≈ 20.000305), within
    // the 1e-4 tolerance.
    for (size_t i = 0; i < c.positions.size(); ++i) EXPECT_NEAR(pnts.positions[i], c.positions[i], 1e-4) << i;
    EXPECT_EQ(pnts.colors, c.colors);
    EXPECT_EQ(pnts.normals, c.normals);
    // The volume offset is reported in rtcCenter: (10, 20, 30) alone, or added to RTC_CENTER, as
    // in 1215000.123 + 1 = 1215001.123, checked to 1e-6.
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(pnts.rtcCenter[axis], c.rtc[axis], 1e-6) << axis;
  }
}

// A count of 4000000000 points at 12 bytes each would need far more than the 24 bytes held, and
// more than 32 bits can express. The count must therefore be refused against the bytes present
// rather than trusted for a read or an allocation.
const HostileCase kHostilePnts[] = {
    {"no POINTS_LENGTH", [] { return testdata::WrapPnts(R"({"POSITION":{"byteOffset":0}})", Bytes(12, 0)); },
     "POINTS_LENGTH"},
    {"more points than the body holds",
     [] { return testdata::WrapPnts(R"({"POINTS_LENGTH":4000000000,"POSITION":{"byteOffset":0}})", Bytes(24, 0)); },
     "unreadable"},
    {"negative offset", [] { return testdata::WrapPnts(R"({"POINTS_LENGTH":1,"POSITION":{"byteOffset":-8}})", Bytes(24, 0)); },
     "unreadable"},
    {"feature table not JSON", [] { return testdata::WrapPnts("{\"POINTS_LENGTH\":", Bytes(24, 0)); },
     "no readable feature table"},
    {"quantized without volume",
     [] { return testdata::WrapPnts(R"({"POINTS_LENGTH":1,"POSITION_QUANTIZED":{"byteOffset":0}})", Bytes(8, 0)); },
     "QUANTIZED_VOLUME"},
    {"Draco-compressed points",
     [] {
       // The feature table is valid, but the reason must name the Draco extension, so compressed
       // points are refused rather than read as plain floats.
       return testdata::WrapPnts(R"({"POINTS_LENGTH":1,"POSITION":{"byteOffset":0},"extensions":)"
                                 R"({"3DTILES_draco_point_compression":{"properties":{"POSITION":0},)"
                                 R"("byteOffset":0,"byteLength":12}}})",
                                 Bytes(12, 0));
     },
     "Draco-compressed points (3DTILES_draco_point_compression)"},
    {"body length overstated", [] {
       // Offset 16 of the pnts header is the feature table binary length; 1 << 30 claims far more
       // than the 16-byte body holds.
       Bytes b = testdata::WrapPnts(R"({"POINTS_LENGTH":1,"POSITION":{"byteOffset":0}})", Bytes(16, 0));
       Put32(b, 16, 1u << 30);
       return b; }, "feature table binary"},
};

// A refused pnts must report zero points and no positions, whatever the cause.
TEST(TileReaders, HostilePntsIsRefusedWithAReason) {
  for (const HostileCase& c : kHostilePnts) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.make();
    const GLTF::PntsContent pnts = GLTF::readPnts(Span(bytes));
    EXPECT_EQ(pnts.pointCount, 0u);
    EXPECT_TRUE(pnts.positions.empty());
    EXPECT_NE(AllErrors(pnts.report).find(c.reason), std::string::npos) << AllErrors(pnts.report);
    GLTF::fuzzReadPnts(bytes.data(), bytes.size());
  }
}

// Every prefix of valid files, and every single-byte change of their headers,
// goes through the readers without a read past the end (ASan watches).
TEST(TileReaders, EveryPrefixAndHeaderByteIsSafe) {
  // The b3dm keeps its RTC centre in the feature table binary, and the pnts has POSITION and RGB,
  // so the prefixes cut through every section.
  const Bytes b3dm = testdata::WrapB3dm(kGlb, "{\"RTC_CENTER\":{\"byteOffset\":0}}", testdata::FloatBytes({1, 2, 3}));
  const Bytes pnts = testdata::WrapPnts(R"({"POINTS_LENGTH":1,"POSITION":{"byteOffset":0},"RGB":{"byteOffset":12}})",
                                        Concat({testdata::FloatBytes({1, 2, 3}), {1, 2, 3}}));
  // n runs up to and including the full size, covering both the empty input and the whole valid
  // file.
  for (size_t n = 0; n <= b3dm.size(); ++n) {
    // A copy of exactly n bytes so that ASan sees the end.
    const Bytes prefix(b3dm.begin(), b3dm.begin() + n);
    GLTF::fuzzReadB3DM(prefix.data(), prefix.size());
  }
  for (size_t n = 0; n <= pnts.size(); ++n) {
    const Bytes prefix(pnts.begin(), pnts.begin() + n);
    GLTF::fuzzReadPnts(prefix.data(), prefix.size());
  }
  // The first 48 bytes span the 28-byte header and the start of the feature table JSON. Each byte
  // there is set in turn to zero and two large values.
  for (size_t at = 0; at < 48; ++at) {
    for (unsigned char value : {0x00, 0x7F, 0xFF}) {
      Bytes changed = b3dm;
      changed[at] = value;
      GLTF::fuzzReadB3DM(changed.data(), changed.size());
      Bytes changedPnts = pnts;
      // The guard keeps the change inside the pnts bytes if they are shorter than 48.
      if (at < changedPnts.size()) changedPnts[at] = value;
      GLTF::fuzzReadPnts(changedPnts.data(), changedPnts.size());
    }
  }
}

}  // namespace
