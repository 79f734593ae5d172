// Following the link of a tile to the file it names, as the converter roads
// do: tile sets made on file systems that ignore letter case may name a file
// "tile_l17_0.osgb" that was written as "Tile_L17_0.osgb".
#pragma once

#include <filesystem>
#include <string>

// The file `linked` (absolute, lexically normal) names: itself when it exists;
// otherwise the one whose path differs from it only in ASCII letter case
// below `base` (a folder that `linked` lies in; the part up to it is taken as
// it stands), the first in name order where several do. Empty when there is
// none.
//
// As OpenSceneGraph's reader finds a paged level's file, a link that names no
// file so (a tile rewritten by osgconv keeps the folder it was read from as
// its levels' database path, a folder the set no longer has) is then looked
// for by its file name in `linkingFolder`, the folder of the tile holding the
// link, when one is given.
std::filesystem::path FindLinkedFile(const std::filesystem::path& base, const std::filesystem::path& linked,
                                     const std::filesystem::path& linkingFolder = std::filesystem::path());

// Whether the text of a link lost bytes of its name that were no UTF-8 text
// when it was read (each stands there as U+FFFD): the file cannot be found by it.
bool LinkLostBytesOfItsName(const std::string& link);
