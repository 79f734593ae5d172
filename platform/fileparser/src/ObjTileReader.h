// OBJ tiles (Altizure tile sets) read with tinyobjloader into the model tree.
// Everything a tile names (its .mtl files and their textures) is fetched
// through ObjTileFiles, so the same reader serves a folder and bytes in memory.
#pragma once

#include <model/KxModelNode.h>

#include <cstddef>
#include <string>
#include <vector>

// The files a tile names, by the name written in the tile.
class ObjTileFiles {
public:
    virtual ~ObjTileFiles() = default;
    // False with a reason when the file cannot be read or lies where the tile
    // may not read.
    virtual bool Read(const std::string& name, std::vector<unsigned char>& bytes, std::string& error) = 0;
};

// The path a name written in a tile stands for: relative to the tile's folder,
// '\\' read as '/', resolved without following links. Empty when the result
// lies outside root (a folder).
std::string ResolveObjTileName(const std::string& tileFolder, const std::string& root, std::string name);

// Files of a tile on disk: regular files inside the tile set's folder by the
// path the system opens, after ".." and symbolic links; nothing else is
// opened. Without a set folder the set is the folder above the tile's, where
// Altizure exports keep texture folders shared by the tiles.
class ObjTileFolderFiles : public ObjTileFiles {
public:
    ObjTileFolderFiles(const std::string& tilePath, const std::string& setFolder);
    bool Read(const std::string& name, std::vector<unsigned char>& bytes, std::string& error) override;

private:
    std::string m_strFolder;
    std::string m_strRoot;
};

// Reads the OBJ text of one tile into node: the whole tile becomes the first
// patch of paged level 0, named fileName (which also prefixes every entity
// name). False with a reason for anything that cannot be carried over
// faithfully: faces with fewer than three corners, corners of no OBJ form or
// naming vertices that do not exist, indices past 2147483647, coordinates that
// are not finite numbers, materials, .mtl files or textures that cannot be
// found or read, a tile without faces.
bool ReadObjTile(const char* text, std::size_t size, const std::string& fileName, ObjTileFiles& files,
                 KxModelNode& node, std::string& error);
