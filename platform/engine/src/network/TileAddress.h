// Where the tiles of an online map come from: Bing Maps by quadkey, OpenStreetMap by zoom, column
// and row, and WMTS services (Tianditu) by GetTile requests on their tile matrix set. See
// docs/engine-basemaps.md.
#pragma once

#include "drawing/Tiling.h"

#include <QString>

struct TileSource
{
    TilingKind tiling = TilingKind::WebMercator;
    // A template with {quadkey}, {subdomain}, {key} (Bing) or {z}, {x}, {y} (OpenStreetMap), or
    // the WMTS endpoint with its query (the access token) for GetTile requests.
    QString address;
    QString key;
    bool wmts = false;
    QString wmtsLayer;
    QString wmtsMatrixSet;
};

TileSource BingMapsSource(const QString& address, const QString& key);
TileSource OpenStreetMapSource(const QString& address);
// Tianditu-style endpoints name their tile matrix set in the service path: ".../img_w/wmts" is
// Web Mercator ("w"), others the geographic set ("c").
TileSource WmtsSource(const QString& endpoint, const QString& layer);

QString TileUrl(const TileSource& source, const TileKey& key);
// Bing Maps' name of a tile: one digit per level, 0 to 3 for the quadrant.
QString QuadKey(const TileKey& key);
