// Tiles read for drawing are checked before they reach the graphics driver: arrays that do not
// fit their geometry and primitives that index past the vertices are dropped, since a driver
// reads such data out of bounds. The finer tiles they page in are read the same way.
#pragma once

#include "network/ServedTiles.h"

#include <osgDB/Options>

// Options that paged levels of detail of a local model cache read their tiles with.
osgDB::Options* TileReadOptions();
// Options for the tiles of a served model cache: fetched as ServedTiles says.
osgDB::Options* ServedTileReadOptions(const ServedTiles& served);
