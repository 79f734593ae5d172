// The export's process-wide state and its reset.
#include <tiles3d/ExportGlobals.h>

#include <tiles3d/BatchIdTables.h>

#include <projection/KxPrjCoordSys.h>

KxVector3d ProjectedPositionOffset;
KxMatrix4d TilesetFrameMatrix;
KxPrjCoordSys* ProfileCoordSys = nullptr;
bool UseWGS84Ellipsoid = false;
ConversionProgress* ExportProgress = nullptr;
std::atomic<int> ConvertedFileCount{0};

// Resets everything except ConvertedFileCount, which keeps counting. ProfileCoordSys is owned
// here: it is deleted, then nulled so that a second call deletes nothing. ExportProgress is only
// dropped and never deleted.
void ClearExportGlobals()
{
    BatchIdToIndex.clear();
    BatchIndexToId.clear();
    TilesetFrameMatrix = KxMatrix4d::IDENTITY;
    delete ProfileCoordSys;
    ProfileCoordSys = nullptr;
    ProjectedPositionOffset = KxVector3d();
    ExportProgress = nullptr;
}
