// A placed group of meshes: the geode's position matrix and its entity maps
// (skeletons with the materials and textures they use).
#pragma once

#include <model/KxModelEMapPack.h>

#include <math/KxBoundingBox.h>
#include <math/KxMatrix4d.h>

#include <vector>

class KxModelGeode {
public:
    // Shares every entity of pack (KxSharedPtr copies) in place of the
    // geode's own; the pack may be cleared afterwards.
    void MakeFrom(const KxModelEMapPack& pack);

    void SetPosition(const KxMatrix4d& position) { m_matPosition = position; }
    const KxMatrix4d& GetPosition() const { return m_matPosition; }

    // Skeleton names in map order; with bSkeletonsOnly false the material
    // and texture names follow.
    std::vector<NerqUnicodeString> GetEntityNames(bool bSkeletonsOnly = true) const;

    // Empty when there is no skeleton of that name.
    KxSharedPtr<KxModelSkeleton> GetSkeleton(const NerqUnicodeString& name) const;
    // True when something besides this geode holds the skeleton of that name
    // (another geode, a pack, a map); such a skeleton must be copied before
    // its vertices are changed for this geode alone.
    bool IsSkeletonShared(const NerqUnicodeString& name) const;
    // A new empty skeleton entered under name (replacing one of that name).
    KxSharedPtr<KxModelSkeleton> CreateSkeleton(const NerqUnicodeString& name);
    // Takes the skeleton of that name out of the geode and returns it (empty
    // when there is none). To give a geode a private copy of a skeleton that
    // other geodes share: CreateSkeleton(new name), copy the old skeleton into
    // it, SetName(new name), then RemoveSkeleton(old name). IsSkeletonShared
    // says when that is needed.
    KxSharedPtr<KxModelSkeleton> RemoveSkeleton(const NerqUnicodeString& name);

    const KxModelEMapPack& GetEMapPack() const { return m_EMapPack; }
    KxModelEMapPack& GetEMapPack() { return m_EMapPack; }

    // Box of every skeleton's positions, each carried through the skeleton's
    // own matrix and the geode's position.
    KxBoundingBox ComputeBoundingBox() const;

private:
    KxMatrix4d m_matPosition;
    KxModelEMapPack m_EMapPack;
};
