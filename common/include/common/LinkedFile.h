// Following the link of a tile to the file it names, as the converter roads
// do: tile sets made on file systems that ignore letter case may name a file
// "tile_l17_0.osgb" that was written as "Tile_L17_0.osgb".
#pragma once

#include <filesystem>

// The file `linked` (absolute, lexically normal) names: itself when it exists;
// otherwise the one whose path differs from it only in ASCII letter case
// below `base` (a folder that `linked` lies in; the part up to it is taken as
// it stands), the first in name order where several do. Empty when there is
// none.
std::filesystem::path FindLinkedFile(const std::filesystem::path& base, const std::filesystem::path& linked);
