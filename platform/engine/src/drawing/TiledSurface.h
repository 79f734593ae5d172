// A node that draws a tiling's patches chosen afresh in every frame from where the eye is: the
// globe's own surface, and each online map. What a tile shows is up to the subclass.
#pragma once

#include "caches/PatchCache.h"
#include "drawing/TileSelection.h"
#include "drawing/Tiling.h"

#include <osg/Node>

namespace osgUtil { class CullVisitor; }

class TiledSurface : public osg::Node
{
public:
    TiledSurface(const Tiling& tiling, std::size_t budgetBytes);

    void traverse(osg::NodeVisitor& visitor) override;
    osg::BoundingSphere computeBound() const override;

    const Tiling& GetTiling() const { return mTiling; }
    // The tiles drawn in the last frame.
    const std::vector<TileKey>& DrawnTiles() const { return mDrawn; }

protected:
    // Called once per frame before the tiles are chosen, and after they are drawn.
    virtual void BeginFrame() {}
    virtual void EndFrame() {}
    // The patch of a tile, made or found; null when the tile has nothing to show yet.
    virtual osg::Node* Patch(const TileKey& key) = 0;
    // Whether the tile's children may stand in for it.
    virtual bool MayRefine(const TileKey& key) = 0;

    unsigned Frame() const { return mFrame; }
    PatchCache mPatches;

private:
    Tiling mTiling;
    unsigned mFrame = 0;
    std::vector<TileKey> mDrawn;
};
