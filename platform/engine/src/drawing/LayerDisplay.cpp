/*
 * Turns a layer's opacity into constant-alpha blending on its StateSet, and its visible altitudes
 * into a cull callback that checks the eye's distance from the globe's centre before it traverses.
 * Both settings undo themselves: full opacity removes the blend attributes, and having no limits
 * removes the callback.
 */
#include "drawing/LayerDisplay.h"

#include <engine/EngineTypes.h>

#include <osg/BlendColor>
#include <osg/BlendFunc>
#include <osg/NodeVisitor>
#include <osgUtil/CullVisitor>

namespace {

class VisibleAltitudes : public osg::NodeCallback
{
public:
    VisibleAltitudes(double lowest, double highest) : mLowest(lowest), mHighest(highest) {}

    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override
    {
        if (osgUtil::CullVisitor* cull = dynamic_cast<osgUtil::CullVisitor*>(visitor)) {
            // The callback runs before the node's own transform: the model-view matrix is the world's.
            osg::Vec3d eye = osg::Matrixd::inverse(*cull->getModelViewMatrix()).getTrans();
            // The height is the eye's distance from the origin minus kGlobeRadius, so an eye 1000
            // m above the sphere gives 1000.
            double altitude = eye.length() - kGlobeRadius;
            if (altitude < mLowest || (mHighest > 0.0 && altitude > mHighest))
                return;
        }
        // Only the cull traversal is limited; update and other visitors always reach the children.
        traverse(node, visitor);
    }

private:
    double mLowest;
    double mHighest;
};

} // namespace

void ApplyOpacity(osg::StateSet& state, int percent)
{
    // The attributes are removed and blending is inherited again, so the node blends and sorts as
    // its parents say.
    if (percent >= 100) {
        state.removeAttribute(osg::StateAttribute::BLENDCOLOR);
        state.removeAttribute(osg::StateAttribute::BLENDFUNC);
        state.setMode(GL_BLEND, osg::StateAttribute::INHERIT);
        state.setRenderingHint(osg::StateSet::DEFAULT_BIN);
        return;
    }
    // The constant alpha is the blend factor: 40 percent keeps 0.4 of the drawn colour and 0.6 of
    // what lies behind.
    state.setAttributeAndModes(new osg::BlendColor(osg::Vec4(1, 1, 1, percent / 100.0f)), osg::StateAttribute::ON);
    state.setAttributeAndModes(new osg::BlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA),
                               osg::StateAttribute::ON);
    // The transparent bin draws the node after the opaque ones, sorted back to front.
    state.setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
}

void ApplyVisibleAltitudes(osg::Node& node, double lowest, double highest)
{
    bool limited = lowest > 0.0 || highest > 0.0;
    node.setCullCallback(limited ? new VisibleAltitudes(lowest, highest) : nullptr);
}
