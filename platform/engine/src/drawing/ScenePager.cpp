/*
 * Clears the pager's paged-level list and rebuilds it from the scene.
 */
#include "drawing/ScenePager.h"

void ScenePager::RecountPagedLevels(osg::Node& scene, unsigned frameNumber)
{
    _activePagedLODList->clear();
    registerPagedLODs(&scene, frameNumber);
}
