// The globe itself: a lit sphere of the globe's radius showing the Earth, and a
// latitude/longitude grid over it.
#pragma once

#include <osg/Node>

#include <string>

struct SceneContext;

// NASA's Blue Marble picture of the Earth (public domain) as Debian's xplanet-images installs it.
const char* const kEarthImagePath = "/usr/share/xplanet/images/earth.jpg";

// The sphere draped with an equirectangular image of the Earth (longitude -180 at its left edge,
// north at its top); the plain ocean colour when the image cannot be read.
osg::Node* CreateGlobeSurface(const std::string& earthImage = kEarthImagePath);
// The bare sphere of the globe's surface, height metres above the globe's radius, drawn in patches
// as fine as the eye needs.
osg::Node* CreateSphereSurface(double height);
osg::Node* CreateLatLonGrid();
// Follows the scene options: the grid's visibility, and the ocean: water laid over the oceans of
// the picture of the Earth (or, without the picture, the sphere in the ocean's colour).
void ApplySceneOptions(SceneContext& context);

// Colours the tests and the renderer agree on.
const float kOceanColor[3] = {0.11f, 0.32f, 0.58f};
const float kLandColor[3] = {0.45f, 0.45f, 0.40f};
const float kSpaceColor[3] = {0.02f, 0.02f, 0.06f};
