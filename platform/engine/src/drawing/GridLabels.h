// Labels of the latitude/longitude grid: the longitude and latitude of each crossing of its lines,
// upright on the screen and of a fixed size in pixels.
#pragma once

#include <osg/Node>

struct SceneContext;

osg::Node* CreateGridLabels();
// Shown while the grid and its labels are both switched on; made when first shown, since the font
// and its hundreds of texts are not needed before.
void ApplyGridLabelOptions(SceneContext& context);
