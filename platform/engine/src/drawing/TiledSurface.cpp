#include "drawing/TiledSurface.h"

#include "drawing/SurfacePatch.h"

#include <engine/EngineTypes.h>

#include <osgUtil/CullVisitor>

TiledSurface::TiledSurface(const Tiling& tiling, std::size_t budgetBytes) : mPatches(budgetBytes), mTiling(tiling)
{
    // Patches are chosen while the scene is culled, on the drawing thread.
    setCullingActive(false);
}

osg::BoundingSphere TiledSurface::computeBound() const
{
    return osg::BoundingSphere(osg::Vec3d(0, 0, 0), kGlobeRadius);
}

void TiledSurface::traverse(osg::NodeVisitor& visitor)
{
    osgUtil::CullVisitor* cull = dynamic_cast<osgUtil::CullVisitor*>(&visitor);
    if (!cull)
        return;
    ++mFrame;
    BeginFrame();
    // The node sits at the root of the scene: the eye point is in world coordinates.
    osg::Vec3d eye = cull->getEyePoint();
    TileChoice choice;
    choice.visible = [&](const TileKey& key) {
        return !cull->isCulled(TileBound(mTiling, key)) && !BeyondHorizon(mTiling, key, eye);
    };
    choice.mayRefine = [&](const TileKey& key) { return MayRefine(key); };
    mDrawn = SelectTiles(mTiling, eye, choice);
    for (const TileKey& key : mDrawn)
        if (osg::Node* patch = Patch(key))
            patch->accept(visitor);
    EndFrame();
    mPatches.Trim(mFrame);
}
