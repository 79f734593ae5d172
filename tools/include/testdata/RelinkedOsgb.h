// OSGB tiles of a set rewritten the way other tools and careless hands leave
// them: a tile written again by osgconv keeps the folder it was read from as
// its paged levels' database path; a tile's paged levels name more files
// (itself, a tile above it); a tile renamed in another encoding, with the
// links to it.
#pragma once

#include <string>
#include <vector>

namespace testdata {

// Writes the tile again with `databasePath` stored on every paged level, as
// osgconv does when it read the tile from that folder.
bool StoreDatabasePath(const std::string& tile, const std::string& databasePath, std::string& error);

// Adds to the tile a paged level whose finer files are `links`, as the tile
// names them (relative to its folder).
bool AddPagedLinks(const std::string& tile, const std::vector<std::string>& links, std::string& error);

// Renames the file `from` of the tile's folder to `to` (bytes as given, in any
// encoding) and makes every paged level of `linking` that names `from` name
// `to`.
bool RenameLinkedTile(const std::string& linking, const std::string& from, const std::string& to,
                      std::string& error);

} // namespace testdata
