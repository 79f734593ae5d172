// Emptying the conversion's profile record.
#include <tiles3d/CacheProfileInfo.h>

// Empties the four arrays and the tile boxes; boundingSphere is not reset by this call.
void ClearCacheProfileInfo(CacheProfileInfo& info)
{
    info.folderSpheres.RemoveAll();
    info.otherRootFiles.RemoveAll();
    info.osgbRootFiles.RemoveAll();
    info.tileFiles.RemoveAll();
    info.tileBoxes.clear();
}
