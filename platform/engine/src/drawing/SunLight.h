// The scene's light: the sun as a directional light when it is switched on, a light at the eye
// (a headlight) when it is off.
#pragma once

#include <osg/Vec3d>

namespace osgViewer { class Viewer; }
struct SceneContext;

// Where the sun stands: over a point 30° east and 25° towards the equator of the point looked at,
// so that the place looked at always lies in the light of a sun high in its sky (about 50° up,
// from the south-east in the northern hemisphere) and shadows fall towards the north-west.
osg::Vec3d SunDirection(const SceneContext& context);
void ApplySunLight(osgViewer::Viewer& viewer, const SceneContext& context);
