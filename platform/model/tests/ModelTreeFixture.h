// Small model trees for the tests: a skeleton of given positions and a
// geode holding it.
#pragma once

#include <model/KxModelGeode.h>

#include <vector>

inline KxModelSkeleton* MakeSkeleton(const char* name, const std::vector<float>& positions)
{
    auto* skeleton = new KxModelSkeleton(NerqUnicodeString(name));
    auto* vertices = new KxVertexDataPackage;
    vertices->m_Vertices = positions;
    auto* indices = new KxIndexPackage;
    for (unsigned int i = 0; i < vertices->GetVertexCount(); ++i)
        indices->m_Indexes.push_back(i);
    skeleton->SetDataPackRef(vertices, indices);
    return skeleton;
}

inline KxModelGeode* MakeGeode(KxModelSkeleton* skeleton, const KxMatrix4d& position = KxMatrix4d())
{
    KxModelEMapPack pack;
    pack.AddSkeleton(skeleton);
    auto* geode = new KxModelGeode;
    geode->MakeFrom(pack);
    geode->SetPosition(position);
    return geode;
}
