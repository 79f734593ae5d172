/*
 * Tests EncodeB3dm and EncodePnts byte by byte. Each encoded tile first goes through
 * CheckTileLayout, which checks the shared 28-byte header and the 8-byte alignment of every
 * section end and returns the feature-table JSON. Each test then compares that JSON, the batch
 * table, the appended glb or the point body with the values its case expects. The b3dm cases show
 * that the ids alone decide BATCH_LENGTH and the batch table. The pnts cases show that colour and
 * normal arrays are written only when they fit the point count, and that their byte offsets follow
 * from the arrays written before them.
 */
#include <tiles3d/TileContainers.h>

#include "TileBytes.h"

#include <gltf/GLB.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

namespace {

// Checks the 3D Tiles header rules shared by b3dm and pnts (a b3dm's glb
// follows the four table sections) and returns the feature-table JSON text.
std::string CheckTileLayout(const std::string& bytes, const char* magic)
{
    EXPECT_EQ(bytes.substr(0, 4), magic);
    EXPECT_EQ(U32At(bytes, 4), 1u);
    EXPECT_EQ(U32At(bytes, 8), bytes.size());
    EXPECT_EQ(bytes.size() % 8, 0u);
    // The four section lengths sit at bytes 12, 16, 20 and 24, so adding them to the 28-byte
    // header gives the offset where the sections end.
    size_t offset = 28;
    for (int section = 0; section < 4; ++section) {
        offset += U32At(bytes, 12 + 4 * section);
        EXPECT_EQ(offset % 8, 0u) << "section " << section << " ends unaligned";
    }
    // A pnts tile carries no glb, so its four sections must end exactly at the end of the file.
    if (std::string(magic) == "pnts")
        EXPECT_EQ(offset, bytes.size());
    else
        EXPECT_EQ(bytes.substr(offset, 4), "glTF");
    // The feature-table JSON starts right after the header, and its length is the first of the
    // four section lengths.
    return bytes.substr(28, U32At(bytes, 12));
}

TEST(TileContainers, B3dmTablesFollowTheIds)
{
    // The glb has only an asset block and no binary chunk, so the test can compare it whole
    // against the bytes after the tables.
    const std::vector<unsigned char> glb = GLTF::packGLB("{\"asset\":{\"version\":\"2.0\"}}", nullptr);
    struct Case { std::vector<uint32_t> ids; const char* feature; const char* batch; };
    // With no ids the feature table still says BATCH_LENGTH 0 and the batch table is empty; three
    // ids give BATCH_LENGTH 3 and an id array.
    const Case cases[] = {
        {{}, "{\"BATCH_LENGTH\":0}", ""},
        {{7, 9, 12}, "{\"BATCH_LENGTH\":3}", "{\"id\":[7,9,12]}"},
    };
    for (const Case& c : cases) {
        const std::string b3dm = EncodeB3dm(glb, c.ids);
        const std::string feature = CheckTileLayout(b3dm, "b3dm");
        EXPECT_EQ(feature.substr(0, strlen(c.feature)), c.feature);
        // Whatever follows the expected JSON may only be blanks, which pad the section to an
        // 8-byte end.
        EXPECT_EQ(feature.find_first_not_of(' ', strlen(c.feature)), std::string::npos);
        const uint32_t batchLength = U32At(b3dm, 20);
        const std::string batch = b3dm.substr(28 + feature.size(), batchLength);
        EXPECT_EQ(batch.substr(0, strlen(c.batch)), c.batch);
        EXPECT_EQ(U32At(b3dm, 16), 0u);
        EXPECT_EQ(U32At(b3dm, 24), 0u);
        // The glb must follow the tables unchanged.
        EXPECT_EQ(b3dm.substr(28 + feature.size() + batchLength), std::string(glb.begin(), glb.end()));
    }
}

TEST(TileContainers, PntsMembersAndOffsets)
{
    // Three points of three floats each make 36 position bytes; the 12 colour bytes are three RGBA
    // quadruples.
    const std::vector<float> positions(9, 1.0f);
    const std::vector<uint8_t> colours(12, 200);
    const std::vector<float> normals(9, 0.5f);
    struct Case { std::vector<uint8_t> colours; std::vector<float> normals; const char* json; size_t body; };
    // Offsets add up from the sizes: positions 0..36, RGBA 36..48, normals 48..84. Without colours
    // the normals move to 36 and the body ends at 72. In the third case 8 colour bytes and 6
    // normals do not match three points, so both are left out and only the 36 position bytes
    // remain.
    const Case cases[] = {
        {colours, normals,
         R"({"POINTS_LENGTH":3,"POSITION":{"byteOffset":0},"RGBA":{"byteOffset":36},"NORMAL":{"byteOffset":48}})", 84},
        {{}, normals, R"({"POINTS_LENGTH":3,"POSITION":{"byteOffset":0},"NORMAL":{"byteOffset":36}})", 72},
        {std::vector<uint8_t>(8, 1), std::vector<float>(6, 0.0f),
         R"({"POINTS_LENGTH":3,"POSITION":{"byteOffset":0}})", 36},
    };
    for (const Case& c : cases) {
        const std::string pnts = EncodePnts(positions, c.colours, c.normals);
        const std::string json = CheckTileLayout(pnts, "pnts");
        EXPECT_EQ(json.substr(0, strlen(c.json)), c.json);
        rapidjson::Document document;
        document.Parse(json.c_str());
        EXPECT_FALSE(document.HasParseError());
        const uint32_t bodyLength = U32At(pnts, 16);
        // The body may be padded by up to 7 bytes to reach an 8-byte boundary, hence the range
        // body to body plus 8.
        EXPECT_GE(bodyLength, c.body);
        EXPECT_LT(bodyLength, c.body + 8);
        float first = 0;
        // The body starts right after the feature JSON, and its first float is the first position
        // coordinate, 1.0.
        std::memcpy(&first, pnts.data() + 28 + json.size(), 4);
        EXPECT_EQ(first, 1.0f);
    }
}

} // namespace
