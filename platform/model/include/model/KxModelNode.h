// The in-memory model tree read from and written to model files. The node
// owns every patch it or its levels ever created (an arena): the patch lists
// it hands out are views that callers may empty or reorder freely; patches
// are destroyed only with the node or by Clear. Not thread-safe: one node
// per thread, any number of nodes at once.
#pragma once

#include <model/KxModelEMapPack.h>
#include <model/KxModelPagedLOD.h>
#include <model/KxModelPagedPatch.h>

#include <memory>
#include <vector>

class KxModelNode {
public:
    KxModelNode() = default;
    KxModelNode(const KxModelNode&) = delete;
    KxModelNode& operator=(const KxModelNode&) = delete;
    ~KxModelNode();

    KxModelPagedLOD* AddPagedLOD();
    // Null when index is out of range.
    KxModelPagedLOD* GetPagedLOD(int index = 0) const;
    std::vector<KxModelPagedLOD*> GetPagedLODs() const;
    int GetPagedLODCount() const { return static_cast<int>(m_PagedLODs.size()); }

    // A new plain patch, appended to the node's own patch list.
    KxModelPagedPatch* CreatePatch();
    // The node's own patch list for index -1, else the patches of paged
    // level index; an empty list for an index out of range. A view: callers
    // may empty it without destroying anything.
    std::vector<KxModelPagedPatch*>& GetDataPatches(int index = -1);
    int GetDataPatcheCount(int index = -1) const;

    // The geodes of the node's own patches (not of the paged levels).
    std::vector<KxModelGeode*> GetGeodes() const;

    // Destroys every level, patch and geode; the node is empty afterwards.
    // bRelease is kept for callers; memory is always released.
    void Clear(bool bRelease = true);

    // Add every skeleton, material or texture of every patch the node owns
    // to map, by name (an entry already in map stays).
    void GetMapSkeleton(KxModelEntityMap<KxModelSkeleton>& map) const;
    void GetMapMaterial3D(KxModelEntityMap<KxModelMaterial>& map) const;
    void GetMapTextureData(KxModelEntityMap<KxModelTexture>& map) const;

private:
    friend class KxModelPagedLOD;
    KxModelPagedPatch* NewPatch();

    std::vector<std::unique_ptr<KxModelPagedPatch>> m_OwnedPatches;
    std::vector<std::unique_ptr<KxModelPagedLOD>> m_PagedLODs;
    std::vector<KxModelPagedPatch*> m_DataPatches;
    std::vector<KxModelPagedPatch*> m_NoPatches;
};
