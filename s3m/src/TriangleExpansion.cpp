// Expanding indexed triangles into unshared vertices.
#include <s3m/TriangleExpansion.h>

#include <array>
#include <vector>

namespace {

// The corners of triangle t of a list, strip or fan; strips alternate their
// winding so every triangle faces the same way.
std::array<unsigned int, 3> Corners(KxPrimitiveType kind, const std::vector<unsigned int>& index, std::size_t t)
{
    switch (kind) {
    case PT_TRIANGLE_STRIP:
        // Odd strip triangles swap their first two corners: indices 0,1,2,3 give (0,1,2), then
        // (2,1,3).
        return t % 2 == 0 ? std::array<unsigned int, 3>{index[t], index[t + 1], index[t + 2]}
                          : std::array<unsigned int, 3>{index[t + 1], index[t], index[t + 2]};
    case PT_TRIANGLE_FAN:
        // Every fan triangle shares index[0]; for example, t = 1 gives (index[0], index[2],
        // index[3]).
        return {index[0], index[t + 1], index[t + 2]};
    default:
        // Lists, and any other kind reaching here, take three consecutive indices per triangle.
        return {index[3 * t], index[3 * t + 1], index[3 * t + 2]};
    }
}

template <class T>
void CopyElement(const std::vector<T>& from, std::vector<T>& to, unsigned int source, unsigned int width)
{
    // Copies the width values of element source. The cast to size_t comes before the multiply, so
    // the offset is computed in size_t.
    to.insert(to.end(), from.begin() + std::size_t(source) * width, from.begin() + std::size_t(source + 1) * width);
}

} // namespace

// Rewrites both packages in place so each triangle corner owns its vertex, and the index list
// becomes 0, 1, 2, and so on.
TriangleExpansion ExpandIndexedTriangles(KxVertexDataPackage& vertices, KxIndexPackage& indices)
{
    TriangleExpansion result;
    const KxPrimitiveType kind = indices.m_enOperationType;
    const std::vector<unsigned int>& index = indices.m_Indexes;
    const unsigned int vertexCount = vertices.GetVertexCount();
    // Other primitive kinds are left unchanged; only badIndices is set, when any index reaches
    // vertexCount.
    if (kind != PT_TRIANGLE_LIST && kind != PT_TRIANGLE_STRIP && kind != PT_TRIANGLE_FAN) {
        for (unsigned int i : index)
            result.badIndices = result.badIndices || i >= vertexCount;
        return result;
    }
    // A list of 7 indices gives 2 triangles, and the leftover index is ignored. A strip or fan of
    // 5 gives 3, and fewer than 3 indices give 0.
    const std::size_t count = kind == PT_TRIANGLE_LIST ? index.size() / 3 : index.size() >= 3 ? index.size() - 2 : 0;

    // Each attribute is copied only when it has one entry per vertex.
    const bool normals = vertices.GetNormalCount() == vertexCount && vertexCount > 0;
    const bool colors = vertices.GetVertexColorCount() == vertexCount && vertexCount > 0;
    const bool ids = vertices.GetSecondVertexColorCount() == vertexCount && vertexCount > 0;
    const bool uvs = vertices.GetTexCoordCount(0) == vertexCount && vertexCount > 0;
    // Only texture set 0 keeps its dimension and data; other sets are not carried over.
    KxVertexDataPackage expanded;
    expanded.m_nVertexOptions = vertices.m_nVertexOptions;
    expanded.m_nVertexDimension = vertices.m_nVertexDimension;
    expanded.m_nNormalDimension = vertices.m_nNormalDimension;
    expanded.m_TexCoordDimension[0] = vertices.m_TexCoordDimension[0];
    expanded.m_Vertices.reserve(count * 3 * vertices.m_nVertexDimension);
    std::vector<unsigned int> corners;
    corners.reserve(count * 3);
    for (std::size_t t = 0; t < count; ++t) {
        const std::array<unsigned int, 3> c = Corners(kind, index, t);
        // A triangle with any out-of-range corner adds nothing and is only counted in dropped.
        if (c[0] >= vertexCount || c[1] >= vertexCount || c[2] >= vertexCount) {
            ++result.dropped;
            continue;
        }
        for (unsigned int source : c) {
            CopyElement(vertices.m_Vertices, expanded.m_Vertices, source, vertices.m_nVertexDimension);
            if (normals)
                CopyElement(vertices.m_Normals, expanded.m_Normals, source, vertices.m_nNormalDimension);
            if (colors)
                expanded.m_VertexColor.push_back(vertices.m_VertexColor[source]);
            if (ids)
                expanded.m_SecondVertexColor.push_back(vertices.m_SecondVertexColor[source]);
            if (uvs)
                CopyElement(vertices.m_TexCoords[0], expanded.m_TexCoords[0], source, vertices.m_TexCoordDimension[0]);
            // Each corner's new index is its own position in the output, so kept corners are
            // numbered in order.
            corners.push_back(static_cast<unsigned int>(corners.size()));
        }
    }
    result.triangles = corners.size() / 3;
    vertices = std::move(expanded);
    indices.m_Indexes = std::move(corners);
    indices.m_enOperationType = PT_TRIANGLE_LIST;
    // The indices run from 0 to size minus 1, so fewer than 65536 entries always fit 16 bits.
    indices.m_enIndexType = indices.m_Indexes.size() < 65536 ? IT_16BIT : IT_32BIT;
    return result;
}
