// .osgb tiles are read for drawing through the converters' checked reader: a damaged tile is
// refused with its reason, as a tile that cannot be read, instead of taking the program down.
// The image files that reader keeps undecoded are decoded here, where they are drawn.
#pragma once

#include <osgDB/Options>
#include <osgDB/ReaderWriter>

#include <string>

// The tile at `path`, read from there alone; the image files it names are read from anywhere
// inside `setFolder`, the cache's folder, as the converters read them.
osgDB::ReaderWriter::ReadResult ReadOsgbTile(const std::string& path, const osgDB::Options* options,
                                             const std::string& setFolder);
// The tile whose bytes were fetched from `url`; finer tiles it names are sought next to it.
osgDB::ReaderWriter::ReadResult ReadOsgbTileBytes(const std::string& bytes, const std::string& url,
                                                  const osgDB::Options* options);
