// Writes a synthetic oblique-photography tile set in OSGB form with its XML cache
// profile, for tests and benchmarks of the converters.
#pragma once

#include <osg/BoundingBox>

#include <string>
#include <vector>

namespace testdata {

struct OsgbTileSetOptions
{
    std::string folder;                   // output folder, created when missing
    std::string profileName = "Tileset.scp";
    int folderCount = 1;                  // tile folders Data/Tile_+00i_+00j
    int depth = 2;                        // levels of finer files below each root file
    int childrenPerTile = 4;              // finer files per file (quadrants, 1 to 4)
    int trianglesPerFile = 128;           // triangles of the terrain mesh of one file
    bool largeTile = true;                // one root file gets a mesh of more than 65535 vertices
    double tileSize = 100.0;              // metres along one side of a tile folder
    double position[3] = {116.3, 39.9, 50.0};
    std::string coordinateSystem;         // e.g. "EPSG:4547"; empty: none in the profile
    bool profileSpheres = true;           // the profile gives each folder's bounding sphere
    int textureSize = 16;                 // pixels along one side of every texture
    // As photogrammetry software writes them: every file has its own terrain
    // texture, embedded as a JPEG file ("include file" image mode), its side
    // cycling from textureSize over 2× to 4× textureSize from file to file; the
    // roof texture is a JPEG file too. Off: textures as raw pixels.
    bool jpegFiles = false;
    // As photogrammetry exports often are: the files of the finest level carry paged
    // levels too, naming finer files that are never written.
    bool unwrittenFinerFiles = false;
    // Every terrain texture is one plain colour, LevelColour of the level it is drawn
    // at (0: the meshes of the root files), so that a picture tells the levels apart.
    bool levelColours = false;
    // Where the finer files of a tile folder go, relative to it: a subfolder
    // ("Children") or a folder of the set without a root tile of its own
    // ("../Children_<tile folder name>", the name added here). Empty: beside
    // the root file. The root file links into it; the finer files link to
    // one another within it.
    std::string childFolder;
    bool childFolderPerTile = false;      // add the tile folder's name to childFolder
    // As sets made on file systems that ignore letter case: every link names
    // its file in lower case, while the files keep their names.
    bool linksInOtherCase = false;
};

// The plain colour (0xRRGGBB) of the terrain textures of a level when levelColours is on:
// red, green, blue and magenta, then again.
unsigned LevelColour(int level);

// A set like the ones users bring: 12 folders of 21 paged files each (252
// tiles), JPEG textures of 512 to 2048 pixels a side, meshes of some thousands
// of triangles.
OsgbTileSetOptions RealisticOsgbTileSetOptions(const std::string& folder);

// A set small enough for a test that converts it on every road: two folders
// of a root and one finer tile, eight triangles and 4-pixel textures each.
OsgbTileSetOptions SmallOsgbTileSetOptions(const std::string& folder);

struct OsgbTileSet
{
    std::string profilePath;
    std::vector<std::string> rootFiles;   // absolute path of the root file of each folder
    std::vector<std::string> files;       // every .osgb written, absolute, root files first per folder
    std::vector<std::string> unwrittenFiles; // finer files named but not written, absolute
    std::string largeTile;                // the file holding the 32-bit indexed mesh, or empty
};

// Writes the tile set; false with a message when a file cannot be written.
bool WriteOsgbTileSet(const OsgbTileSetOptions& options, OsgbTileSet& result, std::string& error);

// Writes the XML cache profile of a set: names[k] is the root file of folder k
// relative to the profile ("Data/<title>/<title>.osgb"), boxes[k] its bounds in
// the set's frame; position and coordinate system come from options. False
// when the file cannot be written.
bool WriteOsgbProfile(const OsgbTileSetOptions& options, const std::vector<std::string>& names,
                      const std::vector<osg::BoundingBoxd>& boxes, const std::string& path);

// Name of tile folder k of a tile set of n folders: "Tile_+000_+000" and so on.
std::string TileFolderName(int k, int n);

} // namespace testdata
