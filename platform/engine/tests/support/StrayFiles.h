// Files that a model cache's tiles can name but the viewer must never read for it: an OBJ file
// holding "f 1" (the scene-graph library's OBJ reader crashes on it), a scene file whose proxy
// names that OBJ file, and a good tile outside the cache's folder, reached from a tile folder of
// the cache through a symbolic link too. And the rewrite of a tile's links to name such a file.
#pragma once

#include <string>

struct StrayFiles
{
    std::string obj;       // <tile folder>/evil.obj
    std::string proxy;     // <tile folder>/evil.osg, a proxy of evil.obj
    std::string link;      // <tile folder>/link.osgb, a symbolic link to the outside tile
    std::string outside;   // <outside folder>/secret.osgb, a copy of the good tile
};

// Writes the stray files beside a tile folder of a cache and into a folder outside it; false with
// a message when it cannot.
bool WriteStrayFiles(const std::string& tileFolder, const std::string& outsideFolder, const std::string& goodTile,
                     StrayFiles& files, std::string& error);

// Makes every paged level of the .osgb tile name `child` for all its finer files, below the
// folder `databasePath` stored in the tile (none when empty: the tile's own folder).
bool RelinkFinerFiles(const std::string& tile, const std::string& child, const std::string& databasePath,
                      std::string& error);

// Adds to the .osgb tile a proxy that leaves the reading of `file` to the pager.
bool AddDeferredProxy(const std::string& tile, const std::string& file, std::string& error);
