// Which files the converter roads read as tiles of a set: files of the set's
// tile kind whose path, resolved as the system opens it (after "..", a
// symbolic link on the way, or the file itself being one), lies inside the
// set's folder. A road decides by these before it opens a file, so nothing
// else is ever opened as a tile.
#pragma once

#include <base/NerqUnicodeString.h>

#include <string>
#include <vector>

// Whether `path` (absolute, or relative to `setFolder`) resolves inside the
// folder `setFolder`.
bool LiesInsideTileSet(const NerqUnicodeString& setFolder, const NerqUnicodeString& path);

// Whether the file's extension is that of the filter ("*.osgb"), in any case.
bool IsTileOfKind(const NerqUnicodeString& path, const NerqUnicodeString& filter);

// The line for a listed file that leads outside: "<file>: the file leads
// outside the tile set's folder; not converted".
std::string OutsideTileSetFailure(const std::string& file);

// The line for a converted tile that no link from the written profile or
// tileset reaches, whose output is therefore removed: "<file>: no root tile
// of the output reaches it; its converted tile is not kept".
std::string UnreachedTileLeftOut(const std::string& file);

// The line for a tile of a folder whose root file is missing, which nothing
// would link: "<file>: its folder's root file <root> is missing; not converted".
std::string RootlessTileLeftOut(const std::string& file, const std::string& root);

// The files of `folder` of the filter's kind whose names are no UTF-8 text,
// which the program's paths cannot name: the line naming each, "<file, its
// bytes that are no UTF-8 text shown as U+FFFD>: its name is not UTF-8 text;
// not converted".
std::vector<std::string> TilesNamedInAnotherEncoding(const NerqUnicodeString& folder, const NerqUnicodeString& filter);

// Why a link of a tile is left out, and the line naming it:
// "<file>: its link to <link> <why>".
extern const char kLinkLeadsOutside[];
extern const char kLinkToNoTile[];
extern const char kLinkLeadsBack[];
extern const char kLinkNameNotUtf8[];
std::string LinkLeftOut(const std::string& file, const std::string& link, const char* why);
