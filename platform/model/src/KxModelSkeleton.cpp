/*
 * Keeps a skeleton's render data, one vertex package and a list of index packages, moved out of
 * heap objects the caller hands over. Vertex reads and writes go through that package and ignore
 * indices past its vertex count. ComputeBoundingBox walks the same vertices, maps each finite one
 * through the skeleton's local matrix and a placement, and merges them into one box.
 */
#include <model/KxModelSkeleton.h>

#include <cmath>
#include <memory>

void KxModelSkeleton::SetDataPackRef(KxVertexDataPackage* pVertexPackage, KxIndexPackage* pIndexPackage)
{
    // Taking both pointers into unique_ptr means the caller's heap objects are deleted once their
    // contents are moved out, whether or not they are null.
    std::unique_ptr<KxVertexDataPackage> vertices(pVertexPackage);
    std::unique_ptr<KxIndexPackage> indices(pIndexPackage);
    // A null vertex package leaves a fresh default package, not the old vertices.
    m_RenderDataPack.m_VertexDataPackage = vertices ? std::move(*vertices) : KxVertexDataPackage();
    // Index packages are replaced, not appended: afterwards there is at most the one just given.
    m_RenderDataPack.m_arrIndexPackage.clear();
    if (indices)
        m_RenderDataPack.m_arrIndexPackage.push_back(std::move(*indices));
}

void KxModelSkeleton::AddIndexPackage(KxIndexPackage* pIndexPackage)
{
    // Ownership passes in here too; a null pointer adds nothing.
    std::unique_ptr<KxIndexPackage> indices(pIndexPackage);
    if (indices)
        m_RenderDataPack.m_arrIndexPackage.push_back(std::move(*indices));
}

KxVector3d KxModelSkeleton::GetVertex(unsigned int i) const
{
    const KxVertexDataPackage& pack = m_RenderDataPack.m_VertexDataPackage;
    // An index past the vertex count yields a default KxVector3d, the zero vector the tests read
    // back, instead of reading out of range.
    return i < pack.GetVertexCount() ? pack.GetPosition(i) : KxVector3d();
}

void KxModelSkeleton::SetVertex(unsigned int i, const KxVector3d& vertex)
{
    KxVertexDataPackage& pack = m_RenderDataPack.m_VertexDataPackage;
    // Writes past the vertex count are dropped silently.
    if (i < pack.GetVertexCount())
        pack.SetPosition(i, vertex);
}

KxBoundingBox KxModelSkeleton::ComputeBoundingBox(const KxMatrix4d& placement) const
{
    // The local matrix applies before placement: a local scaling by 2 and a placement moving by
    // (100, 0, -10) take (1, 2, 3) to (102, 4, -4).
    const KxMatrix4d m = m_matLocal * placement;
    KxBoundingBox box;
    const unsigned int count = GetVertexCount();
    for (unsigned int i = 0; i < count; ++i) {
        // A vertex that is not finite has no place; a NaN would also stick in
        // the box (every comparison with it fails) and take the tile's volume.
        const KxVector3d vertex = GetVertex(i);
        if (std::isfinite(vertex.x) && std::isfinite(vertex.y) && std::isfinite(vertex.z))
            box.Merge(vertex.MultiplyMatrix(m));
    }
    return box;
}
