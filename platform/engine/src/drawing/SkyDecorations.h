// The sky around the globe: a halo of atmosphere along its rim and a field of stars behind it.
#pragma once

#include <osg/Node>

struct SceneContext;

osg::Node* CreateAtmosphere();
osg::Node* CreateStarField();
// Shows each as the scene options ask.
void ApplySkyOptions(SceneContext& context);
