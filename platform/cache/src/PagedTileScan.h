// Walks the tile files of one folder, from its root file down the links of
// the files' paged levels of detail, and builds the tree KxFilePagedInfo keeps.
#pragma once

#include <cache/KxFilePagedInfo.h>
#include <model/KxModelNode.h>

#include <filesystem>
#include <memory>

#include <base/NerqUnicodeString.h>

// A path from program text; '\\' counts as a separator.
std::filesystem::path FilePathOf(const NerqUnicodeString& text);

// Null when the root file cannot be read or its resolved path leaves `reach`.
// Files in `known` are not read again. Links are followed to files of the root
// file's kind whose resolved path lies inside `reach` (a folder holding the
// root file); patches are named relative to the root file's folder.
std::unique_ptr<KxModelNode> ScanPagedTiles(const std::filesystem::path& rootFile, int maxDepth,
                                            const KxFilePagedInfo::TileFiles& known,
                                            const std::filesystem::path& reach);
