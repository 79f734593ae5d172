// One drawable of the render-operation tree (point clouds are written in this
// form): a named vertex package with its index packages and its box.
#pragma once

#include <model/KxIndexPackage.h>
#include <model/KxVertexDataPackage.h>

#include <base/NerqUnicodeString.h>
#include <math/KxBoundingBox.h>

#include <vector>

class KxRenderOperationGeometry {
public:
    explicit KxRenderOperationGeometry(NerqUnicodeString name = NerqUnicodeString()) : m_strName(std::move(name)) {}

    const NerqUnicodeString& GetName() const { return m_strName; }
    void SetName(const NerqUnicodeString& name) { m_strName = name; }

    KxVertexDataPackage& GetVertexDataPackage() { return m_VertexDataPackage; }
    const KxVertexDataPackage& GetVertexDataPackage() const { return m_VertexDataPackage; }
    std::vector<KxIndexPackage>& GetIndexPackages() { return m_IndexPackages; }
    const std::vector<KxIndexPackage>& GetIndexPackages() const { return m_IndexPackages; }

    // Box of the positions, stored and returned; empty without positions.
    KxBoundingBox ComputerBoundingBox();
    const KxBoundingBox& GetBoundingBox() const { return m_BoundingBox; }

private:
    NerqUnicodeString m_strName;
    KxVertexDataPackage m_VertexDataPackage;
    std::vector<KxIndexPackage> m_IndexPackages;
    KxBoundingBox m_BoundingBox;
};
