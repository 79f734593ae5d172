/*
 * Places the scene's light. SunDirection picks a sun position relative to the camera's geographic
 * point, and ApplySunLight switches the viewer between sky light and headlight, then sets the
 * light's position and colours for that mode.
 */
#include "drawing/SunLight.h"

#include "state/GeoFrame.h"
#include "state/SceneContext.h"

#include <engine/Sun.h>

#include <osg/Light>
#include <osgViewer/Viewer>

#include <algorithm>

osg::Vec3d SunDirection(const SceneContext& context)
{
    double latitude = context.camera.latitude;
    // Example: camera at 10°E, 48°N puts the sun over 40°E, 23°N.
    double towardsEquator = latitude >= 0.0 ? -25.0 : 25.0;
    osg::Vec3d direction = engine::GeoToWorld(context.camera.longitude + 30.0,
                                              std::max(-89.0, std::min(89.0, latitude + towardsEquator)), 0.0);
    // GeoToWorld gives a point on the globe, so normalizing gives the unit direction from the
    // globe's centre towards that point.
    direction.normalize();
    return direction;
}

void ApplySunLight(osgViewer::Viewer& viewer, const SceneContext& context)
{
    bool sun = context.sun->GetIsVisible();
    osg::View::LightingMode mode = sun ? osg::View::SKY_LIGHT : osg::View::HEADLIGHT;
    // Set only on a change, so an unchanged mode is not set again in every call.
    if (viewer.getLightingMode() != mode)
        viewer.setLightingMode(mode);
    osg::Light* light = viewer.getLight();
    if (!light)
        return;
    if (sun) {
        // A sky light's position is in the world's frame; w = 0 makes it a direction.
        osg::Vec3d direction = SunDirection(context);
        light->setPosition(osg::Vec4(float(direction.x()), float(direction.y()), float(direction.z()), 0.0f));
        light->setAmbient(osg::Vec4(0.3f, 0.3f, 0.3f, 1.0f));
        light->setDiffuse(osg::Vec4(0.9f, 0.9f, 0.88f, 1.0f));
    } else {
        // In headlight mode the light follows the eye, so it stays fixed relative to the camera.
        light->setPosition(osg::Vec4(0.0f, 0.0f, 1.0f, 0.0f));
        light->setAmbient(osg::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
        light->setDiffuse(osg::Vec4(0.8f, 0.8f, 0.8f, 1.0f));
    }
}
