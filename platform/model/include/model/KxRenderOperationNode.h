// The render-operation tree: a group owns its child nodes and the geometries
// (by name); a paged level of detail is a group whose children switch to the
// files it names at the ranges it gives; a geode draws geometries owned by
// the group at the top of the tree.
#pragma once

#include <model/KxRenderOperationGeometry.h>

#include <base/NerqUnicodeString.h>
#include <math/KxBoundingBox.h>
#include <math/KxBoundingSphere.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

enum KxRenderOperationType {
    RO_GROUP = 1,
    RO_PAGED_LOD = 2,
    RO_GEODE = 3,
};

class KxRenderOperationNode {
public:
    KxRenderOperationNode() = default;
    KxRenderOperationNode(const KxRenderOperationNode&) = delete;
    KxRenderOperationNode& operator=(const KxRenderOperationNode&) = delete;
    virtual ~KxRenderOperationNode() = default;
    virtual KxRenderOperationType GetType() const = 0;

    const NerqUnicodeString& GetName() const { return m_strName; }
    void SetName(const NerqUnicodeString& name) { m_strName = name; }
    void SetBoundingSphere(const KxBoundingSphere& sphere) { m_BoundingSphere = sphere; }
    const KxBoundingSphere& GetBoundingSphere() const { return m_BoundingSphere; }

private:
    NerqUnicodeString m_strName;
    KxBoundingSphere m_BoundingSphere;
};

class KxRenderOperationGeode : public KxRenderOperationNode {
public:
    KxRenderOperationType GetType() const override { return RO_GEODE; }

    // Refers to the geometry; the group that the geometry was added to owns it.
    void AddGeometry(KxRenderOperationGeometry* pGeometry);
    const std::vector<KxRenderOperationGeometry*>& GetGeometries() const { return m_Geometries; }

    // Union of the geometries' boxes (each computed afresh), stored and returned.
    KxBoundingBox ComputerBoundingBox();
    const KxBoundingBox& GetBoundingBox() const { return m_BoundingBox; }

private:
    std::vector<KxRenderOperationGeometry*> m_Geometries;
    KxBoundingBox m_BoundingBox;
};

class KxRenderOperationGroup : public KxRenderOperationNode {
public:
    KxRenderOperationType GetType() const override { return RO_GROUP; }

    // Takes ownership of the child (null is ignored).
    void AddChild(KxRenderOperationNode* pChild);
    int GetNumChildren() const { return static_cast<int>(m_Children.size()); }
    // Null when index is out of range.
    KxRenderOperationNode* GetChild(int index) const;

    // Takes ownership of the geometry under name; one already of that name
    // leaves the map but lives on with the group. Null is ignored.
    void AddRenderOperationGeoemtry(const NerqUnicodeString& name, KxRenderOperationGeometry* pGeometry);
    const std::map<NerqUnicodeString, std::unique_ptr<KxRenderOperationGeometry>>& GetGeometries() const
    {
        return m_Geometries;
    }

private:
    std::vector<std::unique_ptr<KxRenderOperationNode>> m_Children;
    std::map<NerqUnicodeString, std::unique_ptr<KxRenderOperationGeometry>> m_Geometries;
    std::vector<std::unique_ptr<KxRenderOperationGeometry>> m_Replaced;
};

class KxRenderOperationPagedLOD : public KxRenderOperationGroup {
public:
    KxRenderOperationType GetType() const override { return RO_PAGED_LOD; }

    // One (minimum, maximum) range and one file name per finer level.
    std::vector<std::pair<float, float>>& GetRanges() { return m_Ranges; }
    const std::vector<std::pair<float, float>>& GetRanges() const { return m_Ranges; }
    std::vector<NerqUnicodeString>& GetFileNames() { return m_FileNames; }
    const std::vector<NerqUnicodeString>& GetFileNames() const { return m_FileNames; }

    // The numbering of KxRangeMode (0 eye distance, 1 pixel size).
    void SetRangeMode(int mode) { m_nRangeMode = mode; }
    int GetRangeMode() const { return m_nRangeMode; }

private:
    std::vector<std::pair<float, float>> m_Ranges;
    std::vector<NerqUnicodeString> m_FileNames;
    int m_nRangeMode = 0;
};
