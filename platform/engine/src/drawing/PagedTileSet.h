// The one door through which a model cache's paged levels read their tiles. The read options of a
// cache say which tile set it pages from: the kind of its tiles and its folder (or, for a served
// cache, its address). A file the pager asks for is read only when it is a tile of that kind and
// lies inside that folder by its resolved path, after "..", a folder stored in a tile and symbolic
// links, and is a regular file; then only the kind's own checked reader reads it. Whatever a tile
// names, no other reader of the scene-graph library is ever chosen by a file's name, no file outside
// the set is opened, and nothing that would block (a named pipe, a device) or is no file (a folder).
// A tile is never paged below itself: a file on the path from the root tile to the tile naming it
// (that tile included) is left out, since paging it would repeat that path without end.
#pragma once

#include <osgDB/Options>
#include <osgDB/ReaderWriter>

#include <optional>
#include <string>

enum class TileKind { Osgb, S3mb };

// The kind a tile file's name says: ".osgb", or ".s3mb" and ".s3m" (one container); none for others.
std::optional<TileKind> TileKindOfFile(const std::string& file);

// Makes the options read tiles of the kind; without a kind they read none. A local cache's tiles
// come from inside `localFolder`; a served cache (empty `localFolder`) reads only from its service.
void SetPagedTileSet(osgDB::Options& options, std::optional<TileKind> kind, const std::string& localFolder);

// Reads the file the pager asks for, when the options' tile set holds it; otherwise a failure
// saying why it was left out.
osgDB::ReaderWriter::ReadResult ReadTileOfSet(const std::string& file, const osgDB::Options* options);

// The options the files a tile names are read with: those the tile was read with, the tile added to
// the path from the root tile to it.
osgDB::Options* OptionsBelowTile(const std::string& file, const osgDB::Options& options);

// Whether a file ReadTileOfSet left out for the reason is named now: one on the path to the tile
// naming it is named once for the cache however many links name it, any other each time it is asked for.
bool IsNamedNow(const std::string& file, const std::string& reason, const osgDB::Options* options);
