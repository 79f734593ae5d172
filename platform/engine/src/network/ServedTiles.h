// Model tiles of a scene service, paged in by the drawing: fetched through our HTTP client (its
// time limit, its redirects that never lower security, a size limit) with the service's access
// key, and only from below the layer's own folder, whatever links the tiles themselves hold.
#pragma once

#include "drawing/PagedTileSet.h"

#include <osgDB/Options>
#include <osgDB/ReaderWriter>

#include <string>

struct ServedTiles
{
    std::string folder;   // URL of the layer's folder, ending in '/', without a query
    std::string query;    // the service address's query (its access key), sent with every tile
    int timeoutMs = 5000;
};

// Read options that carry where and how a layer's tiles are fetched.
void SetServedTiles(osgDB::Options& options, const ServedTiles& served);
// True when the file is the address of a served tile (http or https).
bool IsServedTile(const std::string& file);
// Fetches one served tile and reads it with the reader of its kind; a tile outside the layer's
// folder is refused unasked.
osgDB::ReaderWriter::ReadResult ReadServedTile(const std::string& url, TileKind kind, const osgDB::Options* options);
