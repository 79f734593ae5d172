// The globe itself: a lit sphere of the globe's radius and a latitude/longitude grid over it.
#pragma once

#include <osg/Node>

struct SceneContext;

osg::Node* CreateGlobeSurface();
osg::Node* CreateLatLonGrid();
// Follows the scene options: the grid's visibility and the ocean colour.
void ApplySceneOptions(SceneContext& context);

// Colours the tests and the renderer agree on.
const float kOceanColor[3] = {0.11f, 0.32f, 0.58f};
const float kLandColor[3] = {0.45f, 0.45f, 0.40f};
const float kSpaceColor[3] = {0.02f, 0.02f, 0.06f};
