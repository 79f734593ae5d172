// What a paged level draws in place of a finer file that cannot be read or holds nothing:
// the level above it, so that the finest level that exists stays drawn at every distance.
#pragma once

#include <osg/Node>

// A node that, as a child of a paged level of detail, draws the child before it (the next
// coarser level) whenever the paged node picks it.
osg::Node* CreateCoarserLevelStandIn();
// True when the node holds neither geometry to draw nor paged levels that name finer files.
bool HoldsNothingToDraw(osg::Node& node);
