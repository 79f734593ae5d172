// Writes a synthetic Altizure-style OBJ tile set (quadtree of textured OBJ tiles
// plus the metadata JSON), for tests of the OBJ converter.
#pragma once

#include <string>
#include <vector>

namespace testdata {

struct ObjTileSetOptions
{
    std::string folder;                     // output folder, created when missing
    std::string metadataName = "model.json";
    int tilesPerSide = 4;                   // finest tiles along one side, a power of two
    int trianglesPerTile = 32;
    double tileSize = 50.0;                 // metres along one side of a finest tile
    double origin[3] = {500000.0, 4400000.0, 30.0};  // easting, northing, height
    std::string latitudeZone = "S";         // UTM band letter; empty: no "utm_zone"
    int longitudeZone = 50;
    int textureSize = 16;
};

struct ObjTileSet
{
    std::string metadataPath;
    std::vector<std::string> tiles;          // every .obj written, absolute, coarse levels first
};

bool WriteObjTileSet(const ObjTileSetOptions& options, ObjTileSet& result, std::string& error);

} // namespace testdata
