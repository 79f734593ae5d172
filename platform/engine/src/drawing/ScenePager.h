// The renderer's tile pager: the scene graph library's pager, which can be told that paged levels
// have left the scene.
#pragma once

#include <osgDB/DatabasePager>

class ScenePager : public osgDB::DatabasePager
{
public:
    // The pager keeps a list of the paged levels it has seen, by weak reference, and lets go of
    // tiles whenever that list outgrows its budget; levels that left the scene stay on the list
    // until it next outgrows the budget. The list is made again from the levels in the scene.
    void RecountPagedLevels(osg::Node& scene, unsigned frameNumber);
};
