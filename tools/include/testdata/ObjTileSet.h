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
    // Every tile holds the quadrant mesh of QuadrantTexture.h at its corner,
    // with the quadrant picture as its JPEG texture.
    bool quadrantTiles = false;
};

struct ObjTileSet
{
    std::string metadataPath;
    std::vector<std::string> tiles;          // every .obj written, absolute, coarse levels first
    std::vector<std::string> sources;        // the .osgb file each tile was written from, when there is one
};

bool WriteObjTileSet(const ObjTileSetOptions& options, ObjTileSet& result, std::string& error);

// The file title of the tile at (x, y) of a level, x and y counted in finest
// tiles: "tile_<level>_<y>_<x>_tex".
std::string ObjTileTitle(int level, int x, int y);

// The same layout as another program makes it: a generated OSGB tile set of one
// folder (JPEG textures, in the folder "source") whose quadtree of files is
// written tile by tile through the scene-graph library's OBJ writer, as
// `osgconv -O OutputTextureFiles tile.osgb tile.obj` run in the tile set's
// folder does: the textures as JPEG files beside the tiles, every corner of a
// mesh without normals ending in a slash ("f 1/1/ 2/2/ 3/3/ "). The file of
// quadrant q (x + 2 y) of a file becomes the tile of that quadrant; tileSize is
// the side of a finest tile, trianglesPerTile the triangles of an OSGB file's
// terrain. At least two tiles per side. The process's working folder is the
// tile set's folder while the tiles are written (the writer writes textures
// there): call it while no other thread depends on the working folder.
bool WriteObjTileSetFromOsgb(const ObjTileSetOptions& options, ObjTileSet& result, std::string& error);

} // namespace testdata
