// Walks the tile files of one folder, from its root file down the links of
// the files' paged levels of detail, and builds the tree KxFilePagedInfo keeps.
#pragma once

#include <cache/KxFilePagedInfo.h>
#include <model/KxModelNode.h>

#include <filesystem>
#include <memory>
#include <vector>

#include <base/NerqUnicodeString.h>

// A path from program text; '\\' counts as a separator.
std::filesystem::path FilePathOf(const NerqUnicodeString& text);

// Null when the root file cannot be read or its resolved path leaves `reach`.
// Files in `known` are not read again. Links are followed to files of the root
// file's kind whose resolved path lies inside `reach` (a folder holding the
// root file); patches are named relative to the root file's folder. Links
// that lead back to a file on the way from the root to the linking file (or to
// itself) are left out and added to `backLinks`.
std::unique_ptr<KxModelNode> ScanPagedTiles(const std::filesystem::path& rootFile, int maxDepth,
                                            const KxFilePagedInfo::TileFiles& known,
                                            const std::filesystem::path& reach,
                                            std::vector<KxFilePagedInfo::BackLink>& backLinks);
