// One tile of the globe's surface as a mesh that follows the sphere, finely enough that nothing
// standing on the sphere floats visibly above it from where the tile is drawn.
#pragma once

#include "drawing/Tiling.h"

#include <osg/BoundingSphere>
#include <osg/Node>

enum class PatchTexture
{
    World,   // one equirectangular image of the whole globe
    Tile     // the tile's own image, its top row along the north edge
};

// Cells along each side of a patch.
const int kPatchSegments = 16;

// The patch, placed by a transform so that its vertices stay exact in single precision; height
// in metres above the sphere.
osg::Node* BuildSurfacePatch(const Tiling& tiling, const TileKey& key, PatchTexture texture, double height = 0.0);
// A sphere around the tile's part of the globe.
osg::BoundingSphere TileBound(const Tiling& tiling, const TileKey& key);
