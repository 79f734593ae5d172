// Process-wide state of one 3D Tiles export: the tile set's frame, the profile's
// coordinate system, the progress dialog and the finished-file counter. Every
// conversion leaves it as it found it through ClearExportGlobals.
#pragma once

#include <math/KxMatrix4d.h>
#include <math/KxVector3d.h>

#include <atomic>

class KxPrjCoordSys;
class ConversionProgress;

// The tile set's position in the profile's projected coordinate system; the
// source's tile coordinates are offsets from it.
extern KxVector3d ProjectedPositionOffset;
// Local east-north-up frame of the tile set, from local to Earth-centred.
extern KxMatrix4d TilesetFrameMatrix;
// The profile's projected coordinate system, or null.
extern KxPrjCoordSys* ProfileCoordSys;
// Geographic positions go to the WGS84 ellipsoid (true) or to the sphere of
// radius 6378137 (false). Set by the conversion dialog; never reset here.
extern bool UseWGS84Ellipsoid;
// Progress and cancel of the conversion that runs, owned by its entry; null
// between conversions (the steps then run unseen and uncancelled).
extern ConversionProgress* ExportProgress;
// Files the workers of the current conversion have finished.
extern std::atomic<int> ConvertedFileCount;

// Empties the batch-id tables and puts the frame, the coordinate system, the
// offset and the progress dialog back to their start values.
void ClearExportGlobals();
