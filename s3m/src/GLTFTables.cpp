// Emptying the glTF tables between two b3dm files.
#include <s3m/GLTFTables.h>

// Empties only the glTF 2.0 tables; the 1.0 tables are left untouched.
void GLTFTables::ClearGLTFTables()
{
    accessors.clear();
    bufferViews.clear();
    images.clear();
    textures.clear();
    materials.clear();
    meshes.clear();
    meshGroups.clear();
}

// Empties only the glTF 1.0 tables; the 2.0 ones stay.
void GLTFTables::ClearGLTFTablesV1()
{
    accessorsV1.clear();
    bufferViewsV1.clear();
    imagesV1.clear();
    texturesV1.clear();
    materialsV1.clear();
    meshesV1.clear();
    meshGroupsV1.clear();
}
