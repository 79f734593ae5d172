/*
 * Checks that MergeVertices joins vertices exactly as a reference that keys each vertex by its
 * "%f" text does (MergeByText). Both the index list and the source vertex of each merged vertex
 * must agree. SixDecimalKey must give equal keys exactly when "%f" prints equal text; this is
 * checked both ways over tricky values, random bit patterns and runs of neighbouring floats.
 * Random meshes draw from a small pool, so many vertices print alike and the merging is really
 * exercised. The edge cases pin down signed zero, rounding across the sixth decimal and ties.
 */
#include <tiles3d/VertexMerge.h>

#include "TextKeyMerge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>

namespace {

void ExpectSameAsText(const std::vector<MergeAttribute>& attributes, const std::vector<uint32_t>& indices)
{
    // The reference result from the text keys; the fast merge must match it field for field.
    const MergedVertices expected = MergeByText(attributes, indices);
    const MergedVertices actual = MergeVertices(attributes, indices);
    ASSERT_EQ(actual.indices, expected.indices);
    ASSERT_EQ(actual.sourceOfVertex, expected.sourceOfVertex);
}

// Values that print alike or almost alike under "%f".
std::vector<float> AdversarialValues()
{
    // Includes signed zeros, subnormals, infinities, NaNs with signs and payloads, 2^24 and
    // 2^24+1, and the float limits.
    std::vector<float> values = {0.0f, -0.0f, 1.0000001f, 1.0000004f, 1.0000009f, 0.0000005f, -0.0000005f,
                                 0.0000004f, -0.0000004f, 1e-30f, -1e-30f, 1e-45f, -1e-45f,
                                 0.0078125f, 0.0234375f, 0.5f, 2.5f, 1e10f, 4398046511104.0f,
                                 4398046511104.0f * 0.99999994f, 3.4e38f, -3.4e38f,
                                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                 std::nanf("7"), 16777216.0f, 16777217.0f, 123456.789f, 123456.79f};
    // Exact ties of the sixth decimal: k / 2^7 with odd k end in ...5 at the seventh.
    for (int k = 1; k < 64; k += 2) {
        values.push_back(float(k) / 128.0f);
        values.push_back(-float(k) / 128.0f);
        // The neighbours just above and below each exact tie fall on either side of the rounding.
        values.push_back(std::nextafter(float(k) / 128.0f, 1.0f));
        values.push_back(std::nextafter(float(k) / 128.0f, 0.0f));
    }
    return values;
}

TEST(SixDecimalKey, AgreesWithPrintedText)
{
    std::vector<float> values = AdversarialValues();
    // A fixed seed keeps each run's values the same, so a failure can be reproduced.
    std::mt19937 random(42);
    std::uniform_int_distribution<uint32_t> bits;
    for (int i = 0; i < 200000; ++i) {
        // Raw 32-bit patterns reach NaNs, infinities and subnormals as well as ordinary values.
        const uint32_t b = bits(random);
        float f;
        std::memcpy(&f, &b, 4);
        values.push_back(f);
    }
    std::uniform_real_distribution<float> near(-2.0f, 2.0f);
    for (int i = 0; i < 200000; ++i)
        values.push_back(near(random));
    // Neighbouring floats around values that round together.
    for (float base : {0.1234565f, 1.0000005f, 100.0000005f, 8388.6075f}) {
        float f = base;
        for (int i = 0; i < 64; ++i, f = std::nextafter(f, 1e9f))
            values.push_back(f);
    }

    // Two maps check the match in both directions: equal text must mean an equal key, and an equal
    // key must mean equal text.
    std::map<std::string, uint64_t> keyOfText;
    std::map<uint64_t, std::string> textOfKey;
    // 512 bytes hold "%f" of the largest float, which has 39 digits before the point.
    char text[512];
    for (float f : values) {
        std::snprintf(text, sizeof text, "%f", double(f));
        const uint64_t key = SixDecimalKey(f);
        const auto byText = keyOfText.emplace(text, key);
        ASSERT_EQ(byText.first->second, key) << "same text " << text << ", different keys";
        const auto byKey = textOfKey.emplace(key, text);
        ASSERT_EQ(byKey.first->second, text) << "same key, texts " << text << " and " << byKey.first->second;
    }
}

TEST(MergeVertices, NumbersVerticesByFirstUse)
{
    std::vector<float> positions(36);
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = float(i);
    // 36 floats read as 12 vertices of three components each.
    const std::vector<MergeAttribute> attributes = {{positions.data(), nullptr, 3, 12}};
    const MergedVertices merged = MergeVertices(attributes, {5, 7, 9, 5, 9, 11});
    // New numbers follow first use: 5 becomes 0, 7 becomes 1, 9 becomes 2 and 11 becomes 3, and
    // repeats reuse the number already given.
    EXPECT_EQ(merged.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(merged.sourceOfVertex, (std::vector<uint32_t>{5, 7, 9, 11}));
}

TEST(MergeVertices, MatchesTextKeyOnRandomAndAdversarialMeshes)
{
    std::mt19937 random(7);
    const std::vector<float> pool = AdversarialValues();
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    std::uniform_int_distribution<int> coin(0, 3);
    for (int round = 0; round < 20; ++round) {
        const size_t count = 2000;
        std::vector<float> positions(3 * count), normals(3 * count), uvs(2 * count);
        std::vector<uint32_t> ids(count);
        for (size_t i = 0; i < count; ++i) {
            // Few distinct values per component, so many vertices print alike.
            for (int c = 0; c < 3; ++c) {
                // Three times in four the value comes from the first 8 pool entries, so many
                // vertices share their position text.
                positions[3 * i + c] = coin(random) ? pool[pick(random) % 8] : pool[pick(random)];
                normals[3 * i + c] = float(coin(random)) * 0.5f;
            }
            uvs[2 * i] = pool[pick(random) % 12];
            uvs[2 * i + 1] = 0.25f;
            // An integer attribute, passed through the second pointer, also has to match for two
            // vertices to merge.
            ids[i] = uint32_t(coin(random));
        }
        const std::vector<MergeAttribute> attributes = {
            {normals.data(), nullptr, 3, count},
            {positions.data(), nullptr, 3, count},
            {uvs.data(), nullptr, 2, count},
            {nullptr, ids.data(), 1, count},
        };
        std::uniform_int_distribution<uint32_t> index(0, uint32_t(count - 1));
        // 6000 random indices over 2000 vertices, so most vertices are referenced more than once.
        std::vector<uint32_t> indices(6000);
        for (uint32_t& i : indices)
            i = index(random);
        ExpectSameAsText(attributes, indices);
    }
}

TEST(MergeVertices, SixDecimalEdgeCases)
{
    struct Case { float a, b; bool merge; };
    const Case cases[] = {
        {1.0000001f, 1.0000004f, true},   // both print 1.000000
        {1.0000001f, 1.0000009f, false},  // 1.000000 and 1.000001
        {0.0f, -0.0f, false},             // 0.000000 and -0.000000
        {-0.0f, -1e-9f, true},            // both print -0.000000
        {0.0078125f, 0.0078120f, true},   // the tie rounds to even: 0.007812
    };
    for (const Case& c : cases) {
        const float positions[6] = {c.a, 0, 0, c.b, 0, 0};
        const MergedVertices merged = MergeVertices({{positions, nullptr, 3, 2}}, {0, 1});
        EXPECT_EQ(merged.sourceOfVertex.size(), c.merge ? 1u : 2u) << c.a << " vs " << c.b;
    }
}

} // namespace
