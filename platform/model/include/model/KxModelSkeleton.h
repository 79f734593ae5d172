// The mesh of a geode: one vertex package, its index packages (one per
// primitive set), the name of its material and its own matrix, which applies
// before the geode's position.
#pragma once

#include <model/KxIndexPackage.h>
#include <model/KxModelEntity.h>
#include <model/KxVertexDataPackage.h>

#include <math/KxBoundingBox.h>
#include <math/KxMatrix4d.h>
#include <math/KxVector3d.h>

#include <vector>

struct KxRenderDataPackage {
    KxVertexDataPackage m_VertexDataPackage;
    std::vector<KxIndexPackage> m_arrIndexPackage;
};

class KxModelSkeleton : public KxModelEntity {
public:
    explicit KxModelSkeleton(NerqUnicodeString name = NerqUnicodeString()) : KxModelEntity(std::move(name)) {}
    KxModelSkeleton(const KxModelSkeleton&) = default;
    KxModelSkeleton& operator=(const KxModelSkeleton&) = default;

    KxModelEntityType GetType() const override { return ET_SKELETON; }

    const NerqUnicodeString& GetMaterialName() const { return m_strMaterialName; }
    void SetMaterialName(const NerqUnicodeString& name) { m_strMaterialName = name; }
    const KxMatrix4d& GetMatrix() const { return m_matLocal; }
    void SetMatrix(const KxMatrix4d& matrix) { m_matLocal = matrix; }

    // Takes ownership of both packages (either may be null): the vertex
    // package replaces the current one, and the index package becomes the
    // only one.
    void SetDataPackRef(KxVertexDataPackage* pVertexPackage, KxIndexPackage* pIndexPackage);
    // Takes ownership; appends one more primitive set.
    void AddIndexPackage(KxIndexPackage* pIndexPackage);

    // How the data were produced; 0 for exact (not simplified) data.
    void SetExactDataTag(int tag) { m_nExactDataTag = tag; }
    int GetExactDataTag() const { return m_nExactDataTag; }

    KxRenderDataPackage& GetRenderDataPack() { return m_RenderDataPack; }
    const KxRenderDataPackage& GetRenderDataPack() const { return m_RenderDataPack; }

    unsigned int GetVertexCount() const { return m_RenderDataPack.m_VertexDataPackage.GetVertexCount(); }
    // Position i; coordinates beyond the package's dimension read as 0.
    // An index past the end gives the origin.
    KxVector3d GetVertex(unsigned int i) const;
    // Writes as many coordinates as the dimension holds; ignores an index
    // past the end.
    void SetVertex(unsigned int i, const KxVector3d& vertex);

    // True when the skeleton has positions to draw.
    bool IsValid() const { return GetVertexCount() > 0; }

    // Box of the positions carried through the skeleton's own matrix and
    // then through placement (the geode's position).
    KxBoundingBox ComputeBoundingBox(const KxMatrix4d& placement) const;

private:
    NerqUnicodeString m_strMaterialName;
    KxMatrix4d m_matLocal;
    int m_nExactDataTag = 0;
    KxRenderDataPackage m_RenderDataPack;
};
