// Triangle lists, strips and fans become unshared triangles; indices past the
// vertices drop their triangle; points and lines keep their form.
#include <s3m/TriangleExpansion.h>

#include <gtest/gtest.h>

namespace {

// One expansion case: the input kind and indices, and the source vertex each output vertex must
// copy. It also gives how many triangles are dropped for out-of-range indices and the kind left
// afterwards.
struct ExpansionCase
{
    const char* name;
    KxPrimitiveType kind;
    std::vector<unsigned int> indices;
    std::vector<unsigned int> corners;  // source vertex of each new vertex, in order
    std::uint64_t dropped;
    KxPrimitiveType kindAfter;
};

// Traced cases. Strip 0..4 yields (0,1,2), (2,1,3), (2,3,4): every second triangle swaps its first
// two corners. Fan 0..4 pivots on 0. With five vertices, index 9 drops only (0,9,1). In fan
// 0,1,7,2 both triangles touch 7, so 2 are dropped.
const ExpansionCase kCases[] = {
    {"list", PT_TRIANGLE_LIST, {0, 1, 2, 2, 1, 3}, {0, 1, 2, 2, 1, 3}, 0, PT_TRIANGLE_LIST},
    {"list with a loose end", PT_TRIANGLE_LIST, {0, 1, 2, 3}, {0, 1, 2}, 0, PT_TRIANGLE_LIST},
    {"strip keeps one winding", PT_TRIANGLE_STRIP, {0, 1, 2, 3, 4}, {0, 1, 2, 2, 1, 3, 2, 3, 4}, 0, PT_TRIANGLE_LIST},
    {"fan", PT_TRIANGLE_FAN, {0, 1, 2, 3, 4}, {0, 1, 2, 0, 2, 3, 0, 3, 4}, 0, PT_TRIANGLE_LIST},
    {"strip too short", PT_TRIANGLE_STRIP, {0, 1}, {}, 0, PT_TRIANGLE_LIST},
    {"index past the vertices", PT_TRIANGLE_LIST, {0, 1, 2, 0, 9, 1, 3, 4, 0}, {0, 1, 2, 3, 4, 0}, 1,
     PT_TRIANGLE_LIST},
    {"fan through a missing vertex", PT_TRIANGLE_FAN, {0, 1, 7, 2}, {}, 2, PT_TRIANGLE_LIST},
};

TEST(TriangleExpansion, TrianglesBecomeUnsharedCorners)
{
    for (const ExpansionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        KxVertexDataPackage vertices;
        KxIndexPackage indices;
        // Vertex v gets x = v, normal z = v, colour 100+v and u = v. Any attribute of an output
        // vertex therefore shows which source vertex was copied.
        for (unsigned int v = 0; v < 5; ++v) {
            vertices.m_Vertices.insert(vertices.m_Vertices.end(), {float(v), 0.0f, 0.0f});
            vertices.m_Normals.insert(vertices.m_Normals.end(), {0.0f, 0.0f, float(v)});
            vertices.m_VertexColor.push_back(100 + v);
            vertices.m_TexCoords[0].insert(vertices.m_TexCoords[0].end(), {float(v), 1.0f});
        }
        indices.m_enOperationType = c.kind;
        indices.m_Indexes = c.indices;
        // Expansion rewrites both packages in place. Each attribute gets one entry per corner, the
        // indices become 0,1,2,… and the kind becomes a list.
        const TriangleExpansion result = ExpandIndexedTriangles(vertices, indices);
        EXPECT_EQ(result.dropped, c.dropped);
        EXPECT_EQ(result.triangles, c.corners.size() / 3);
        EXPECT_EQ(indices.m_enOperationType, c.kindAfter);
        ASSERT_EQ(vertices.GetVertexCount(), c.corners.size());
        ASSERT_EQ(vertices.GetNormalCount(), c.corners.size());
        ASSERT_EQ(vertices.GetVertexColorCount(), c.corners.size());
        ASSERT_EQ(vertices.GetTexCoordCount(0), c.corners.size());
        for (size_t i = 0; i < c.corners.size(); ++i) {
            EXPECT_EQ(vertices.m_Vertices[3 * i], float(c.corners[i])) << i;
            EXPECT_EQ(vertices.m_Normals[3 * i + 2], float(c.corners[i])) << i;
            EXPECT_EQ(vertices.m_VertexColor[i], 100 + c.corners[i]) << i;
            EXPECT_EQ(vertices.m_TexCoords[0][2 * i], float(c.corners[i])) << i;
            EXPECT_EQ(indices.m_Indexes[i], i);
        }
    }
}

TEST(TriangleExpansion, IndexWidthFollowsTheVertexCount)
{
    // Only three positions are given and every index is 1, so the counts test the index width
    // alone. 21845 triangles make 65535 corners and 21846 make 65538.
    for (unsigned int triangles : {21845u, 21846u}) {
        KxVertexDataPackage vertices;
        vertices.m_Vertices.assign(9, 0.0f);
        KxIndexPackage indices;
        indices.m_Indexes.assign(size_t(triangles) * 3, 1);
        ExpandIndexedTriangles(vertices, indices);
        // 65535 corners still fit 16 bits; 65538 do not.
        EXPECT_EQ(indices.m_enIndexType, triangles * 3 < 65536 ? IT_16BIT : IT_32BIT) << triangles;
        EXPECT_EQ(vertices.GetVertexCount(), triangles * 3);
    }
}

TEST(TriangleExpansion, PointsAndLinesKeepTheirFormAndReportMissingVertices)
{
    // Non-triangle kinds keep their four indices and three vertices. badIndices turns true only
    // once index 3 reaches past the three vertices.
    for (KxPrimitiveType kind : {PT_POINT_LIST, PT_LINE_LIST, PT_LINE_STRIP, PT_LINE_LOOP}) {
        KxVertexDataPackage vertices;
        vertices.m_Vertices.assign(9, 0.0f);
        KxIndexPackage indices;
        indices.m_enOperationType = kind;
        indices.m_Indexes = {0, 1, 2, 1};
        TriangleExpansion result = ExpandIndexedTriangles(vertices, indices);
        EXPECT_FALSE(result.badIndices);
        EXPECT_EQ(indices.m_Indexes.size(), 4u);
        EXPECT_EQ(indices.m_enOperationType, kind);
        EXPECT_EQ(vertices.GetVertexCount(), 3u);
        indices.m_Indexes.push_back(3);
        result = ExpandIndexedTriangles(vertices, indices);
        EXPECT_TRUE(result.badIndices);
    }
}

} // namespace
