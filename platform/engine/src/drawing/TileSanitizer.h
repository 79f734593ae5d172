// Tiles read for drawing are checked before they reach the graphics driver: arrays that do not
// fit their geometry and primitives that index past the vertices are dropped, since a driver
// reads such data out of bounds. The finer tiles they page in are read the same way.
#pragma once

#include <osgDB/Options>

// Options that paged levels of detail of a model cache read their tiles with.
osgDB::Options* TileReadOptions();
