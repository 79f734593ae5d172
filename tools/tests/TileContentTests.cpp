// The independent content reader: sound contents are read, and each way a
// content can be spoiled behind a valid magic is refused.
#include "ContentBytes.h"

#include <testdata/TileContent.h>

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace contentbytes;

// Builds tile contents byte by byte with the contentbytes helpers and hands them to the testdata
// readers, which either accept them or refuse them with a message. Check sends each case to the
// reader for its Kind. The first test pairs each spoiled content with a part of the message that
// must explain the refusal. The other tests compare decoded pnts positions and colours with
// hand-worked values, check that the 8-byte table alignment can be waived, and check which image
// URIs are reported as links.
enum class Kind { B3dm, Pnts, Glb };

// Any Kind other than B3dm and Pnts goes to CheckGlb. The links and points filled here are thrown
// away, so only the returned bool and the error text count.
bool Check(Kind kind, const std::string& bytes, std::string& error)
{
    testdata::ContentLinks links;
    testdata::PointCloud points;
    switch (kind) {
    case Kind::B3dm: return testdata::CheckB3dm(bytes, links, error);
    case Kind::Pnts: return testdata::ReadPnts(bytes, points, error);
    default: return testdata::CheckGlb(bytes, links, error);
    }
}

// The triangle whose vertices carry the batch ids 0, 1 and 2.
std::string BatchIdGlb()
{
    // The primitive gains a _BATCHID attribute naming accessor 2. The second replacement appends
    // that accessor after the last SCALAR one: three unsigned shorts (componentType 5123) read
    // from buffer view 1, so the ids come from bytes already in that view and the binary chunk
    // stays as it is.
    std::string json = Replaced(TriangleJson(), R"({"POSITION":0})", R"({"POSITION":0,"_BATCHID":2})");
    json = Replaced(json, R"("type":"SCALAR"}])",
                    R"("type":"SCALAR"},{"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}])");
    return Glb(json, TriangleBin());
}

TEST(TileContent, ReadsSoundContentsAndRefusesSpoiledOnes)
{
    // A null why means the content must be read with an empty error. Otherwise the read must fail
    // and why must appear somewhere in the error.
    struct Case
    {
        const char* name;
        Kind kind;
        std::string bytes;
        const char* why; // a part of the reason it is refused; null: it is read
    };
    const std::string json = TriangleJson();
    const std::string bin = TriangleBin();
    std::string longer = B3dm();
    // Offset 8 holds the tile's total byteLength. Writing the real size plus 8 makes the header
    // promise 8 bytes the string does not hold.
    PutU32(longer, 8, static_cast<std::uint32_t>(longer.size() + 8));
    // Each why is a substring, not the whole message. For garbage behind a valid magic, the
    // expected text names the version the reader wanted: 1 for b3dm and pnts, 2 for glb.
    const Case cases[] = {
        {"a sound b3dm", Kind::B3dm, B3dm(), nullptr},
        {"a sound pnts", Kind::Pnts, Pnts(), nullptr},
        {"a sound glb", Kind::Glb, TriangleGlb(), nullptr},
        {"b3dm: a valid magic and a garbage body", Kind::B3dm, Garbled(B3dm(), 4), "not 1"},
        {"pnts: a valid magic and a garbage body", Kind::Pnts, Garbled(Pnts(), 4), "not 1"},
        {"glb: a valid magic and a garbage body", Kind::Glb, Garbled(TriangleGlb(), 4), "not 2"},
        {"b3dm: a garbage glb behind a sound header", Kind::B3dm, Garbled(B3dm(), 48), "the glb gives"},
        {"b3dm: the header gives more bytes than the file holds", Kind::B3dm, longer, "the header gives"},
        {"b3dm: only the magic", Kind::B3dm, "b3dm", "shorter than the 28-byte"},
        {"b3dm: a feature table without BATCH_LENGTH", Kind::B3dm, Tile("b3dm", "{}", "", TriangleGlb()), "BATCH_LENGTH"},
        {"b3dm: a feature table that is not JSON", Kind::B3dm, Tile("b3dm", "{BATCH_LENGTH", "", TriangleGlb()), "not a JSON object"},
        {"b3dm: no glb behind the tables", Kind::B3dm, Tile("b3dm", R"({"BATCH_LENGTH":0})", ""), "no glb follows"},
        {"glb: the glTF JSON is not JSON", Kind::Glb, Glb("{\"asset\":", bin), "glTF JSON chunk is not a JSON object"},
        {"glb: glTF 1.0", Kind::Glb, Glb(Replaced(json, "\"2.0\"", "\"1.0\""), bin), "is not 2.x"},
        {"glb: the buffer is longer than the BIN chunk", Kind::Glb, Glb(Replaced(json, "44", "64"), bin), "does not fit the BIN chunk"},
        {"glb: the buffer lies in another file", Kind::Glb,
         Glb(Replaced(json, R"({"byteLength":44})", R"({"byteLength":44,"uri":"a.bin"})"), bin), "outside the glb"},
        {"glb: no BIN chunk", Kind::Glb, Glb(json, ""), "no BIN chunk holds it"},
        {"glb: a view reaching past its buffer", Kind::Glb, Glb(Replaced(json, "\"byteLength\":6}", "\"byteLength\":12}"), bin), "reaches past its buffer"},
        {"glb: an accessor reaching past its view", Kind::Glb, Glb(TriangleJson(4), bin), "reaches past its buffer view"},
        {"glb: an index past the last vertex", Kind::Glb, Glb(json, TriangleBin(3)), "names a vertex past"},
        {"glb: a position that is not finite", Kind::Glb,
         Glb(json, Floats({0, 0, 0, 1, 0, 0, 0, 1, std::numeric_limits<float>::quiet_NaN()}) + U16s({0, 1, 2, 0})), "not finite"},
        {"glb: a node naming a missing mesh", Kind::Glb, Glb(Replaced(json, R"({"mesh":0})", R"({"mesh":1})"), bin), "\"mesh\" names entry"},
        {"glb: a scene naming a missing node", Kind::Glb, Glb(Replaced(json, R"({"nodes":[0]})", R"({"nodes":[1]})"), bin), "names a missing node"},
        {"b3dm: batch ids within BATCH_LENGTH", Kind::B3dm, Tile("b3dm", R"({"BATCH_LENGTH":3})", "", BatchIdGlb()), nullptr},
        {"b3dm: a batch id past BATCH_LENGTH", Kind::B3dm, Tile("b3dm", R"({"BATCH_LENGTH":2})", "", BatchIdGlb()), "past BATCH_LENGTH"},
        {"pnts: no positions", Kind::Pnts, Tile("pnts", R"({"POINTS_LENGTH":2})", Floats({1, 2, 3, 4, 5, 6})), "neither POSITION"},
        {"pnts: positions reaching past the binary", Kind::Pnts,
         Tile("pnts", R"({"POINTS_LENGTH":3,"POSITION":{"byteOffset":0}})", Floats({1, 2, 3, 4, 5, 6})), "\"POSITION\" reaches past"},
        {"pnts: colours reaching past the binary", Kind::Pnts,
         Tile("pnts", R"({"POINTS_LENGTH":2,"POSITION":{"byteOffset":0},"RGBA":{"byteOffset":24}})", Floats({1, 2, 3, 4, 5, 6})),
         "\"RGBA\" reaches past"},
        {"pnts: RGB565 reaching past the binary", Kind::Pnts,
         Tile("pnts", R"({"POINTS_LENGTH":2,"POSITION":{"byteOffset":0},"RGB565":{"byteOffset":24}})", Floats({1, 2, 3, 4, 5, 6})),
         "\"RGB565\" reaches past"},
        {"pnts: quantized positions without their volume", Kind::Pnts,
         Tile("pnts", R"({"POINTS_LENGTH":1,"POSITION_QUANTIZED":{"byteOffset":0}})", U16s({0, 0, 0})), "without its quantized volume"},
        {"pnts: a batch table of the wrong length", Kind::Pnts,
         [] {
             // The batch table JSON holds one value for "h", while POINTS_LENGTH asks for 2
             // features.
             std::string tile = Tile("pnts", R"({"POINTS_LENGTH":2,"POSITION":{"byteOffset":0}})", Floats({1, 2, 3, 4, 5, 6}),
                                     R"({"h":[1]}    )");
             // Offset 20 is the batch table JSON length in the 28-byte header, laid out as in the
             // alignment test below. Setting it to 12 decides how much of the padded JSON the
             // reader parses.
             PutU32(tile, 20, 12);
             return tile;
         }(),
         "values for 2 features"},
    };
    // The shared glbs that each break one glTF rule join the table and are all read as plain glb.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const GltfRuleBroken& broken : GlbsBreakingGltfRules())
        all.push_back({broken.name, Kind::Glb, broken.glb, broken.why});
    for (const Case& c : all) {
        std::string error;
        // The bool is compared with "why is null", so a wrong accept and a wrong refuse both fail.
        // The case name and the error are printed to show which case it was.
        EXPECT_EQ(Check(c.kind, c.bytes, error), c.why == nullptr) << c.name << ": " << error;
        if (c.why)
            EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
        else
            EXPECT_EQ(error, "") << c.name;
    }
}

TEST(TileContent, DecodesPointsAsThePntsFormatDefinesThem)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<double> positions;
        std::vector<unsigned char> colours;
    };
    // Colours are expected as RGBA, with alpha 255 for RGB and RGB565. RTC_CENTER is added to each
    // position: (1,2,3) + (10,20,30) = (11,22,33). Quantized values map as offset + q * scale /
    // 65535, so (1,65535,65535) gives (100+1, 0+2, 0+4) = (101,2,4). RGB565 0xf800 is full red and
    // 0x07e0 full green. With no colours the list stays empty.
    const Case cases[] = {
        {"float positions and RGB", Pnts(), {1, 2, 3, 4, 5, 6}, {255, 0, 0, 255, 0, 255, 0, 255}},
        {"RTC_CENTER and RGBA",
         Tile("pnts", R"({"POINTS_LENGTH":1,"RTC_CENTER":[10,20,30],"POSITION":{"byteOffset":0},"RGBA":{"byteOffset":12}})",
              Floats({1, 2, 3}) + std::string("\x01\x02\x03\x04", 4)),
         {11, 22, 33}, {1, 2, 3, 4}},
        {"quantized positions and RGB565",
         Tile("pnts",
              R"({"POINTS_LENGTH":2,"QUANTIZED_VOLUME_OFFSET":[100,0,0],"QUANTIZED_VOLUME_SCALE":[65535,2,4],)"
              R"("POSITION_QUANTIZED":{"byteOffset":0},"RGB565":{"byteOffset":12}})",
              U16s({0, 0, 0, 1, 65535, 65535}) + U16s({0xf800, 0x07e0})),
         {100, 0, 0, 101, 2, 4}, {255, 0, 0, 255, 0, 255, 0, 255}},
        {"one constant colour", Tile("pnts", R"({"POINTS_LENGTH":1,"CONSTANT_RGBA":[9,8,7,6],"POSITION":{"byteOffset":0}})", Floats({0, 0, 0})),
         {0, 0, 0}, {9, 8, 7, 6}},
        {"no colours", Tile("pnts", R"({"POINTS_LENGTH":1,"POSITION":{"byteOffset":0}})", Floats({0, 0, 1})), {0, 0, 1}, {}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags every failure in this loop with the case name.
        SCOPED_TRACE(c.name);
        testdata::PointCloud points;
        std::string error;
        ASSERT_TRUE(testdata::ReadPnts(c.bytes, points, error)) << error;
        // Three doubles make one point, so the expected count is positions.size() / 3.
        EXPECT_EQ(points.count, c.positions.size() / 3);
        ASSERT_EQ(points.positions.size(), c.positions.size());
        for (std::size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_NEAR(points.positions[i], c.positions[i], 1e-9) << i;
        EXPECT_EQ(points.colours, c.colours);
    }
}

// A pnts whose feature table binary starts off the 8-byte boundary, as some
// public samples were written.
TEST(TileContent, TableAlignmentIsRequiredUnlessTheReaderIsToldOtherwise)
{
    std::string json = R"({"POINTS_LENGTH":1,"POSITION":{"byteOffset":0}})";
    // The binary starts right after the 28-byte header and the JSON. Adding a space when 28 plus
    // the JSON length is a multiple of 8 makes sure it starts off the boundary.
    if ((28 + json.size()) % 8 == 0)
        json += ' ';
    // The header fields follow the magic in order: version 1, byteLength 0 (written below),
    // feature table JSON length, feature table binary length 12 (three floats), and empty batch
    // table JSON and binary.
    std::string tile = "pnts" + U32(1) + U32(0) + U32(static_cast<std::uint32_t>(json.size())) + U32(12) + U32(0) +
                       U32(0) + json + Floats({1, 2, 3});
    tile = Padded(tile, 0, 8, '\0');
    // The total size is written only after padding, so byteLength matches and the misaligned
    // binary is the only fault.
    PutU32(tile, 8, static_cast<std::uint32_t>(tile.size()));
    testdata::PointCloud points;
    std::string error;
    // The default call must refuse the tile. The second call passes TableAlignment::NotRequired
    // and must read the same bytes.
    EXPECT_FALSE(testdata::ReadPnts(tile, points, error));
    EXPECT_NE(error.find("8-byte boundary"), std::string::npos) << error;
    // The error is cleared so that the assertion below prints only what the second read reports.
    error.clear();
    ASSERT_TRUE(testdata::ReadPnts(tile, points, error, testdata::TableAlignment::NotRequired)) << error;
    EXPECT_EQ(points.positions, (std::vector<double>{1, 2, 3}));
}

TEST(TileContent, NamesTheImagesKeptBesideAModel)
{
    const std::string json =
        TriangleJsonWith(R"("images":[{"uri":"tex/a%20b.jpg"},{"uri":"data:image/png;base64,AA=="}])");
    testdata::ContentLinks links;
    std::string error;
    ASSERT_TRUE(testdata::CheckB3dm(B3dm(Glb(json, TriangleBin())), links, error)) << error;
    // Only the relative URI is listed, still escaped as written; the data URI is not a link.
    EXPECT_EQ(links.uris, std::vector<std::string>{"tex/a%20b.jpg"});
}

} // namespace
