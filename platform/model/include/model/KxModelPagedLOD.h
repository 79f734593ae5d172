// A paged level-of-detail group of a model node: its patches (created here,
// owned by the node), how distances are measured, and its bounding sphere.
#pragma once

#include <model/KxModelPagedPatch.h>

#include <math/KxBoundingSphere.h>

#include <vector>

enum KxRangeMode {
    // Distances are metres from the eye point.
    RM_DISTANCE_FROM_EYE_POINT = 0,
    // Distances are the size in pixels of the bounding sphere on screen.
    RM_PIXEL_SIZE_ON_SCREEN = 1,
};

class KxModelPagedLOD {
public:
    KxModelPagedLOD(const KxModelPagedLOD&) = delete;
    KxModelPagedLOD& operator=(const KxModelPagedLOD&) = delete;

    // A new patch owned by the level's node, appended to the level.
    KxModelPagedPatch* CreatePagedPatch(float distance = 0.0f);
    // Null when index is out of range.
    KxModelPagedPatch* GetPagedPatch(int index) const;
    int GetPagedPatchCount() const { return static_cast<int>(m_Patches.size()); }
    // A view of the level's patches: emptying it destroys nothing.
    std::vector<KxModelPagedPatch*>& GetPatches() { return m_Patches; }

    // The geodes of the level's patches (not of their children), patch by patch.
    std::vector<KxModelGeode*> GetGeodes() const;

    void SetRangeMode(KxRangeMode mode) { m_enRangeMode = mode; }
    KxRangeMode GetRangeMode() const { return m_enRangeMode; }
    void SetBoudingSphere(const KxBoundingSphere& sphere) { m_BoundingSphere = sphere; }
    const KxBoundingSphere& GetBoudingSphere() const { return m_BoundingSphere; }

    KxModelNode* GetNode() const { return m_pNode; }

private:
    friend class KxModelNode;
    explicit KxModelPagedLOD(KxModelNode* pNode) : m_pNode(pNode) {}

    KxModelNode* m_pNode;
    std::vector<KxModelPagedPatch*> m_Patches;
    KxRangeMode m_enRangeMode = RM_DISTANCE_FROM_EYE_POINT;
    KxBoundingSphere m_BoundingSphere;
};
