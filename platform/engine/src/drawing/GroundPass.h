// The ground is drawn first: the globe with the layers on it, then its depth again from a
// sphere somewhat below it, then the terrain, the grid and the atmosphere. Models are drawn after
// it and so are never hidden by the globe's surface close to it: photogrammetry often lies
// partly below the sphere (a position at height 0 with the ground around it from some metres
// below to above), and it must show whole. The globe still hides what lies deep below it or on
// its far side.
#pragma once

#include <osg/Node>

// How far below the sphere models still show through it, metres.
const double kGroundDepthBelow = 200.0;

// Render bins after the surface layers: the depth clear, the lowered globe's depth, the grid, the
// terrain and the atmosphere, in this order.
enum GroundOrder { kClearOrder, kDepthOrder, kGridOrder, kTerrainOrder, kAtmosphereOrder };

// Puts the node into the ground's bins, whatever bins its own content asks for.
void DrawWithGround(osg::Node& node, GroundOrder order);
// Clears the depth buffer that the globe drew and draws it again from kGroundDepthBelow metres
// lower, depth only; never drawn into a shadow map.
osg::Node* CreateGroundDepth();
