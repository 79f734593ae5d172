// One patch of the model tree: the geometry of one level of detail (its
// geodes, which it owns), the distance at which it switches, its bounds,
// the file it stands for and its finer child patches.
#pragma once

#include <model/KxModelGeode.h>
#include <model/KxSharedPtr.h>

#include <base/NerqUnicodeString.h>
#include <math/KxBoundingBox.h>
#include <math/KxBoundingSphere.h>

#include <memory>
#include <vector>

class KxModelNode;
class KxModelPagedLOD;

class KxModelPagedPatch {
public:
    KxModelPagedPatch(const KxModelPagedPatch&) = delete;
    KxModelPagedPatch& operator=(const KxModelPagedPatch&) = delete;
    ~KxModelPagedPatch();

    void SetFileName(const NerqUnicodeString& name) { m_strFileName = name; }
    const NerqUnicodeString& GetFileName() const { return m_strFileName; }
    void SetLODDistance(float distance) { m_fLODDistance = distance; }
    float GetLODDistance() const { return m_fLODDistance; }

    // Takes ownership of the geode (null is ignored).
    void AddGeode(KxModelGeode* pGeode);
    std::vector<KxModelGeode*> GetGeodes() const;
    int GetGeodeCount() const { return static_cast<int>(m_Geodes.size()); }

    // Links a finer patch. The child must belong to the same node (the node
    // owns both); a patch of another node, the patch itself or null is
    // refused with false.
    bool AddChild(KxModelPagedPatch* pChild);
    // A view: emptying it unlinks the children without destroying them.
    std::vector<KxModelPagedPatch*>& GetChildren() { return m_Children; }
    const std::vector<KxModelPagedPatch*>& GetChildren() const { return m_Children; }

    // The skeletons of all geodes, geode by geode in map order.
    std::vector<KxSharedPtr<KxModelSkeleton>> GetSkeletons() const;

    // Box of the geometry (each geode's position applied), stored as the
    // patch's box and returned. Empty when there is no geometry.
    KxBoundingBox ComputeBoudingBox();
    // The sphere around ComputeBoudingBox, stored as the patch's sphere.
    KxBoundingSphere ComputeBoundingSphere();
    // The stored box, or the geometry's box when none was stored.
    KxBoundingBox GetBoundingBox() const;
    void SetBoundingBox(const KxBoundingBox& box);
    // The stored sphere, or the sphere around GetBoundingBox when none was set.
    KxBoundingSphere GetBoudingSphere() const;
    void SetBoudingSphere(const KxBoundingSphere& sphere);

    // Takes over the content of pSource (geodes, sharing their entities;
    // LOD distance; stored box and sphere) in place of its own. pSourceLOD is
    // the level that holds pSource, or null for a plain patch. Children and
    // the file name are not taken: they belong to the source's tree. The
    // copy stays valid after the source's node is destroyed.
    void MakeFrom(const KxModelPagedLOD* pSourceLOD, const KxModelPagedPatch* pSource);

    KxModelNode* GetNode() const { return m_pNode; }

private:
    friend class KxModelNode;
    explicit KxModelPagedPatch(KxModelNode* pNode) : m_pNode(pNode) {}

    KxModelNode* m_pNode;
    NerqUnicodeString m_strFileName;
    float m_fLODDistance = 0.0f;
    std::vector<std::unique_ptr<KxModelGeode>> m_Geodes;
    std::vector<KxModelPagedPatch*> m_Children;
    bool m_bHasBox = false;
    KxBoundingBox m_BoundingBox;
    bool m_bHasSphere = false;
    KxBoundingSphere m_BoundingSphere;
};
