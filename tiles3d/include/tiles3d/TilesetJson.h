// The JSON of the export: the top-level tileset.json and the building blocks
// that the tile-folder JSON shares. Every file is built compactly, then
// written again with four blanks of indentation.
#pragma once

#include <tiles3d/CacheProfileInfo.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

using TilesetJsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Each block writes a key and its value into the object the caller opened and
// returns false when a number is not finite (the text is then unusable).
bool WriteRegionProperty(TilesetJsonWriter& writer, const KxBoundingBox& box);
bool WriteBoundingSphere(TilesetJsonWriter& writer, const KxBoundingSphere& sphere);
bool WriteContentUrl(TilesetJsonWriter& writer, const std::string& url);
bool WriteTransform(TilesetJsonWriter& writer, const KxMatrix4d& matrix);
// The volume a tile is written with: its own, or, for a tile without any (its
// root holds nothing that was read), a point at the frame's origin, whose
// radius is also its geometric error. 3D Tiles allows no negative volume.
KxBoundingSphere WrittenVolume(const KxBoundingSphere& sphere);
// "root" with one child per tile folder whose root-file name stays inside the
// output folder; `extension` replaces the root file's extension in the url.
// A folder listed twice is one child. Names left out (outside the output
// folder, not OSGB tiles, a sphere without a name) are added to `refused`.
bool WriteTilesetRoot(TilesetJsonWriter& writer, const CacheProfileInfo& info, const NerqUnicodeString& outputFolder,
                      const NerqUnicodeString& extension, std::vector<std::string>* refused = nullptr);

// Writes <outputFolder>/tileset.json. False when a number is not finite or the
// file cannot be written; nothing is left behind then.
bool WriteTilesetJson(const NerqUnicodeString& profilePath, const NerqUnicodeString& outputFolder,
                      const CacheProfileInfo& info, std::vector<std::string>* refused = nullptr);

// Rewrites compact JSON text with indentation into a file, ending with a line
// end. False when the text does not parse or the file cannot be written.
bool WritePrettyJsonFile(const NerqUnicodeString& path, const std::string& compactJson);

// The root-file names a tileset lists, one per tile folder: the OSGB root
// files when there are any, else the other profile names, else the tile files.
const NerqArray<NerqUnicodeString>& ChosenRootFiles(const CacheProfileInfo& info);
