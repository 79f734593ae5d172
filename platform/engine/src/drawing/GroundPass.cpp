/*
 * Gives nodes fixed render bins in the ground's order, and builds the node that replaces the
 * globe's depth: a drawable that only clears the depth buffer, followed by a sphere lowered by
 * kGroundDepthBelow that writes depth and no colour. The clear and the lowered sphere get separate
 * GroundOrder values so that the clear always sorts first.
 */
#include "drawing/GroundPass.h"

#include "drawing/Globe.h"
#include "drawing/SceneShadows.h"

#include <osg/ColorMask>
#include <osg/Drawable>
#include <osg/Geode>
#include <osg/Group>

namespace {

// Negative, so every ground bin sorts before the default bin 0; kClearOrder lands in bin -30 and
// kAtmosphereOrder in bin -26.
const int kGroundBin = -30;

class DepthClear : public osg::Drawable
{
public:
    DepthClear()
    {
        // It has no geometry and so no bounds worth testing: it is drawn without a display list
        // and is never culled away.
        setUseDisplayList(false);
        setCullingActive(false);
    }
    DepthClear(const DepthClear& other, const osg::CopyOp& copy) : osg::Drawable(other, copy) {}
    META_Object(velmor, DepthClear)

    void drawImplementation(osg::RenderInfo&) const override { glClear(GL_DEPTH_BUFFER_BIT); }
};

} // namespace

void DrawWithGround(osg::Node& node, GroundOrder order)
{
    // OVERRIDE_RENDERBIN_DETAILS makes this bin win over any bin that the node's children set for
    // themselves.
    node.getOrCreateStateSet()->setRenderBinDetails(kGroundBin + order, "RenderBin",
                                                    osg::StateSet::OVERRIDE_RENDERBIN_DETAILS);
}

osg::Node* CreateGroundDepth()
{
    osg::ref_ptr<osg::Geode> clear = new osg::Geode;
    clear->addDrawable(new DepthClear);
    clear->setCullingActive(false);
    DrawWithGround(*clear, kClearOrder);
    osg::ref_ptr<osg::Node> lowered = CreateSphereSurface(-kGroundDepthBelow);
    osg::StateSet* state = lowered->getOrCreateStateSet();
    // With every colour channel masked, the lowered sphere writes depth only, and the globe's
    // picture drawn before stays on screen.
    state->setAttributeAndModes(new osg::ColorMask(false, false, false, false), osg::StateAttribute::ON);
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setTextureMode(0, GL_TEXTURE_2D, osg::StateAttribute::OFF);
    DrawWithGround(*lowered, kDepthOrder);
    osg::ref_ptr<osg::Group> ground = new osg::Group;
    ground->setName("ground depth");
    ground->addChild(clear);
    ground->addChild(lowered);
    ground->setNodeMask(~kCastsShadowMask);
    return ground.release();
}
