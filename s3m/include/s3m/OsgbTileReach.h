// What the OSGB to S3MB road settles once its workers have ended: every tile
// it wrote is reached by the links written, from the root tiles its profile
// lists. A link back up the way from a root (a tile linking to itself or to a
// tile above it) is named and its tile written again without it; a tile that
// nothing reaches is named and its file removed.
#pragma once

#include <s3m/S3MBThread.h>

#include <common/ConversionResult.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

// `roots`: the source root files of the folders the profile lists
// (KxFilePagedInfo::TileFileKey form); `newWorker` gives a worker set up as
// the conversion's workers were, to write a tile again.
void SettleTileLinks(const std::vector<std::filesystem::path>& roots, const S3MBWorkShared& shared,
                     const std::function<std::unique_ptr<S3MBThread>()>& newWorker, ConversionResult& result);
