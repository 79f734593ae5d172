// Tiles read for drawing are checked before they reach the graphics driver: arrays that do not
// fit their geometry and primitives that index past the vertices are dropped, since a driver
// reads such data out of bounds. The finer tiles they page in are read the same way.
#pragma once

#include "drawing/PagedTileSet.h"
#include "network/ServedTiles.h"

#include <osgDB/Options>

#include <optional>
#include <string>

// Options that the paged levels of a local model cache read their tiles with: tiles of the
// cache's kind from inside its folder (see PagedTileSet.h).
osgDB::Options* LocalTileReadOptions(const std::string& folder, std::optional<TileKind> kind);
// Options for the tiles of a served model cache: fetched as ServedTiles says.
osgDB::Options* ServedTileReadOptions(const ServedTiles& served, std::optional<TileKind> kind);
