// Entry points of the 3D Tiles export: OSGB tile sets and S3M/S3MB caches to
// b3dm tiles on eight workers, and OSGB tile sets to pnts point clouds. Each
// reads the source description, writes tileset.json and one JSON per tile
// folder, converts the tiles under a modal progress dialog (when the program
// has a GUI) and reports what happened.
#pragma once

#include <tiles3d/CacheProfileInfo.h>

#include <common/ConversionResult.h>

#include <functional>
#include <string>
#include <vector>

// Number of b3dm workers.
constexpr int kB3dmWorkerCount = 8;

ConversionResult ConvertOSGBTo3DTiles(NerqUnicodeString profilePath, NerqUnicodeString outputFolder);
ConversionResult ConvertS3MBTo3DTiles(NerqUnicodeString descriptionPath, NerqUnicodeString outputFolder);
ConversionResult ConvertOSGBToPnts(NerqUnicodeString profilePath, NerqUnicodeString outputFolder);

// Writes every tile folder's JSON and converts all tiles of kind "osgb",
// "s3m" or "s3mb" into b3dm files on the workers; adds to `result`. With
// `rootBatchIds` (kind "osgb") the tiles' ids are numbered by the root files
// of the tile folders, which fill the conversion-wide batch tables as the
// workers read them (RootBatchIds).
void ExportTileFolders(const NerqUnicodeString& sourcePath, const NerqUnicodeString& outputFolder,
                       CacheProfileInfo& info, const NerqUnicodeString& kind, ConversionResult& result,
                       bool rootBatchIds = false);
// The pnts road's per-folder conversion, on the calling thread.
void ExportPntsFolders(const NerqUnicodeString& profilePath, const NerqUnicodeString& outputFolder,
                       CacheProfileInfo& info, ConversionResult& result);

// Reads the root tile of every OSGB tile folder and fills the conversion-wide
// batch-id tables; false (and the tables left alone) when the profile names no
// OSGB root file or a thread reading them could not start. The export
// itself takes the roots' ids from the workers' reading (RootBatchIds).
bool CollectBatchIds(const NerqUnicodeString& profilePath, const CacheProfileInfo& info);

class KxThread;
// Starts one of the export's helper threads, which read the root files' batch
// ids and write the tile folders' JSON (KxThread::start); false when it could
// not be started. Tests put a starter here that fails, as a system out of
// threads does: the jobs of that thread are then reported, never lost.
bool StartExportHelperThread(KxThread& thread);
extern bool (*StartExportHelper)(KxThread& thread);
