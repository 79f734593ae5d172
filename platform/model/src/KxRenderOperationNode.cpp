/*
 * Builds render-operation trees. A geometry computes its box from its vertex positions, and a
 * geode merges the boxes of the geometries it lists. A group holds child nodes, which are handed
 * out as raw pointers by index, and keeps geometries by name.
 */
#include <model/KxRenderOperationNode.h>

KxBoundingBox KxRenderOperationGeometry::ComputerBoundingBox()
{
    KxBoundingBox box;
    const KxVertexDataPackage& pack = m_VertexDataPackage;
    const unsigned int count = pack.GetVertexCount();
    for (unsigned int i = 0; i < count; ++i)
        box.Merge(pack.GetPosition(i));
    // The box is cached in m_BoundingBox as well as returned, so a later GetBoundingBox sees it.
    m_BoundingBox = box;
    return box;
}

void KxRenderOperationGeode::AddGeometry(KxRenderOperationGeometry* pGeometry)
{
    if (pGeometry)
        m_Geometries.push_back(pGeometry);
}

KxBoundingBox KxRenderOperationGeode::ComputerBoundingBox()
{
    KxBoundingBox box;
    for (KxRenderOperationGeometry* geometry : m_Geometries)
        box.Merge(geometry->ComputerBoundingBox());
    m_BoundingBox = box;
    return box;
}

void KxRenderOperationGroup::AddChild(KxRenderOperationNode* pChild)
{
    if (pChild)
        m_Children.emplace_back(pChild);
}

KxRenderOperationNode* KxRenderOperationGroup::GetChild(int index) const
{
    // Negative or past-the-end indices give null rather than an out-of-range access.
    return index >= 0 && index < GetNumChildren() ? m_Children[index].get() : nullptr;
}

void KxRenderOperationGroup::AddRenderOperationGeoemtry(const NerqUnicodeString& name,
                                                        KxRenderOperationGeometry* pGeometry)
{
    if (!pGeometry)
        return;
    // operator[] creates an empty entry for a new name, so a new and a reused name share the path
    // below.
    std::unique_ptr<KxRenderOperationGeometry>& entry = m_Geometries[name];
    // A geode may still draw the geometry this name held: keep it alive.
    if (entry)
        m_Replaced.push_back(std::move(entry));
    // The name now maps to pGeometry. Because a null pGeometry returned early above, a null never
    // erases an existing entry.
    entry.reset(pGeometry);
}
