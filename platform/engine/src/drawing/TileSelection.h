// Which tiles of a tiling draw a frame: walking down from the roots, a tile that the eye sees and
// comes near to is replaced by its four children, so that every drawn tile covers about as many
// pixels as its image has, and its mesh follows the sphere closely for its distance.
#pragma once

#include "drawing/Tiling.h"

#include <osg/Vec3d>

#include <functional>
#include <vector>

// A tile is split while the eye is closer to it than this many times its diameter.
const double kTileSplitDistance = 2.0;

struct TileChoice
{
    // False for a tile out of view; it and its children are skipped.
    std::function<bool(const TileKey&)> visible;
    // Asked for a near tile: true when its children can be drawn in its place.
    std::function<bool(const TileKey&)> mayRefine;
};

std::vector<TileKey> SelectTiles(const Tiling& tiling, const osg::Vec3d& eye, const TileChoice& choice);
// True when no part of the tile can be seen from the eye because the globe hides it.
bool BeyondHorizon(const Tiling& tiling, const TileKey& key, const osg::Vec3d& eye);
