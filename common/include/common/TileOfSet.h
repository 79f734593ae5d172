// Which files the converter roads read as tiles of a set: files of the set's
// tile kind whose path, resolved as the system opens it (after "..", a
// symbolic link on the way, or the file itself being one), lies inside the
// set's folder. A road decides by these before it opens a file, so nothing
// else is ever opened as a tile.
#pragma once

#include <base/NerqUnicodeString.h>

#include <string>

// Whether `path` (absolute, or relative to `setFolder`) resolves inside the
// folder `setFolder`.
bool LiesInsideTileSet(const NerqUnicodeString& setFolder, const NerqUnicodeString& path);

// Whether the file's extension is that of the filter ("*.osgb"), in any case.
bool IsTileOfKind(const NerqUnicodeString& path, const NerqUnicodeString& filter);

// The line for a listed file that leads outside: "<file>: the file leads
// outside the tile set's folder; not converted".
std::string OutsideTileSetFailure(const std::string& file);

// Why a link of a tile is left out, and the line naming it:
// "<file>: its link to <link> <why>".
extern const char kLinkLeadsOutside[];
extern const char kLinkToNoTile[];
std::string LinkLeftOut(const std::string& file, const std::string& link, const char* why);
