/*
 * Turns StereoSettings into the viewer's osg::DisplaySettings and sets the fusion distance on the
 * renderer's per-eye scene views. ApplyStereo makes sure the viewer has display settings of its
 * own, picks the stereo mode, and reports whether the way of drawing changed so the caller can
 * draw one more frame.
 */
#include "drawing/StereoView.h"

#include <osg/DisplaySettings>
#include <osgUtil/SceneView>
#include <osgViewer/Renderer>
#include <osgViewer/Viewer>

namespace {

bool HasStereoVisual(osgViewer::Viewer& viewer)
{
    osg::GraphicsContext* context = viewer.getCamera()->getGraphicsContext();
    return context && context->getTraits() && context->getTraits()->quadBufferStereo;
}

} // namespace

bool ApplyStereo(osgViewer::Viewer& viewer, const StereoSettings& settings, double targetDistance)
{
    osg::DisplaySettings* display = viewer.getDisplaySettings();
    if (!display) {
        // A copy of the global settings, so that changing stereo here leaves the shared instance
        // as it was.
        display = new osg::DisplaySettings(*osg::DisplaySettings::instance());
        viewer.setDisplaySettings(display);
    }
    bool stereo = true;
    osg::DisplaySettings::StereoMode mode = display->getStereoMode();
    switch (settings.mode) {
    case 0: display->setStereoMode(osg::DisplaySettings::ANAGLYPHIC); break;
    case 1:
        // Without a stereo visual the mode is still set to quad buffer, but stereo stays off.
        stereo = HasStereoVisual(viewer);
        display->setStereoMode(osg::DisplaySettings::QUAD_BUFFER);
        break;
    case 2: display->setStereoMode(osg::DisplaySettings::HORIZONTAL_SPLIT); break;
    case 3: display->setStereoMode(osg::DisplaySettings::VERTICAL_SPLIT); break;
    default: stereo = false; break;
    }
    // Example: going from anaglyph to side by side with stereo on gives true; a mode change while
    // stereo stays off gives false.
    bool changed = stereo != display->getStereo() || (stereo && mode != display->getStereoMode());
    display->setStereo(stereo);
    display->setEyeSeparation(float(settings.separation));
    // The pictures meet behind what the eye looks at for negative parallax, so that it stands out
    // of the screen, and in front of it for positive parallax.
    double fusion = targetDistance * (settings.parallax == 1 ? 0.5 : 1.5);
    // If the camera's renderer is not an osgViewer::Renderer, the fusion distance is left unset.
    osgViewer::Renderer* renderer = dynamic_cast<osgViewer::Renderer*>(viewer.getCamera()->getRenderer());
    for (unsigned eye = 0; renderer && eye < 2; ++eye)
        if (osgUtil::SceneView* view = renderer->getSceneView(eye))
            view->setFusionDistance(osgUtil::SceneView::USE_FUSION_DISTANCE_VALUE, fusion);
    return changed;
}
