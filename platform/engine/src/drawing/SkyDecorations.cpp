/*
 * Makes two sky nodes: a translucent shell a little above the globe and a fixed field of point
 * stars. Each is shown or hidden according to the scene options. The stars carry StarProjection as
 * a cull callback, so they are placed around the eye anew in each cull pass. The shell is drawn
 * with the ordinary camera matrices.
 */
#include "drawing/SkyDecorations.h"

#include "drawing/SurfaceLayer.h"
#include "state/SceneContext.h"

#include <engine/EngineTypes.h>
#include <engine/SceneOption.h>

#include <osg/BlendFunc>
#include <osg/CullFace>
#include <osg/Depth>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Point>
#include <osg/ShapeDrawable>
#include <osgUtil/CullVisitor>

#include <random>

namespace {

const double kAtmosphereHeight = 320000.0;   // metres above the sphere
const int kStarCount = 2000;
// The stars sit on a sphere of this radius around the eye. The star projection's far plane, at
// twice this, keeps every star inside it.
const double kStarDistance = 1000.0;

// Stars are infinitely far: drawn around the eye with the camera's turn only and a projection of
// their own, before everything else and without depth, so that only space is left showing them.
class StarProjection : public osg::NodeCallback
{
public:
    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override
    {
        osgUtil::CullVisitor* cull = dynamic_cast<osgUtil::CullVisitor*>(visitor);
        if (!cull) {
            traverse(node, visitor);
            return;
        }
        double fovy, aspect, zNear, zFar;
        // If the camera's projection is not a perspective, the stars are not traversed, so none
        // are drawn that frame.
        if (!cull->getProjectionMatrix()->getPerspective(fovy, aspect, zNear, zFar))
            return;
        // The view matrix without its translation turns the stars with the camera, but they never
        // come nearer.
        osg::Matrixd turn = cull->getCurrentCamera()->getViewMatrix();
        turn.setTrans(0.0, 0.0, 0.0);
        // Near 1 and far 2000 keep the stars, at 1000, inside the depth range whatever the scene's
        // own near and far are.
        cull->pushProjectionMatrix(new osg::RefMatrix(osg::Matrixd::perspective(fovy, aspect, 1.0, 2.0 * kStarDistance)));
        cull->pushModelViewMatrix(new osg::RefMatrix(turn), osg::Transform::ABSOLUTE_RF);
        traverse(node, visitor);
        cull->popModelViewMatrix();
        cull->popProjectionMatrix();
    }
};

} // namespace

osg::Node* CreateAtmosphere()
{
    osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints;
    hints->setDetailRatio(4.0f);
    osg::ref_ptr<osg::ShapeDrawable> shell =
        new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), float(kGlobeRadius + kAtmosphereHeight)), hints.get());
    shell->setColor(osg::Vec4(0.35f, 0.6f, 1.0f, 0.55f));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("atmosphere");
    geode->addDrawable(shell);
    // The far side of a shell a little above the sphere: the globe hides its middle, its rim shows.
    osg::StateSet* state = geode->getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    // Front faces are culled, so only the far inside of the shell is drawn. Additive blending then
    // brightens what lies behind it.
    state->setAttributeAndModes(new osg::CullFace(osg::CullFace::FRONT), osg::StateAttribute::ON);
    state->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE), osg::StateAttribute::ON);
    // Depth is tested but not written, so the shell never hides anything drawn after it.
    state->setAttributeAndModes(new osg::Depth(osg::Depth::LESS, 0.0, 1.0, false), osg::StateAttribute::ON);
    return geode.release();
}

osg::Node* CreateStarField()
{
    // A fixed seed gives the same sky on every run.
    std::mt19937 random(20240601u);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    while (vertices->size() < size_t(kStarCount)) {
        osg::Vec3d direction(unit(random), unit(random), unit(random));
        double length = direction.length();
        // Only points inside the unit ball and away from its centre are kept. This spreads
        // directions evenly and avoids dividing by a tiny length; each point is then pushed out to
        // kStarDistance.
        if (length < 0.1 || length > 1.0)
            continue;
        vertices->push_back(direction * (kStarDistance / length));
        float brightness = float(0.5 + 0.5 * std::abs(unit(random)));
        colours->push_back(osg::Vec4(brightness, brightness, brightness, 1.0f));
    }
    osg::ref_ptr<osg::Geometry> points = new osg::Geometry;
    points->setVertexArray(vertices);
    points->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
    points->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, GLsizei(vertices->size())));
    // The bound of these vertices lies around the globe's centre, not around the eye where
    // StarProjection places them, so bound culling is switched off.
    points->setCullingActive(false);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("stars");
    geode->addDrawable(points);
    geode->setCullingActive(false);
    geode->setCullCallback(new StarProjection);
    osg::StateSet* state = geode->getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setAttributeAndModes(new osg::Point(2.0f), osg::StateAttribute::ON);
    state->setAttributeAndModes(new osg::Depth(osg::Depth::ALWAYS, 0.0, 1.0, false), osg::StateAttribute::ON);
    // One bin before the globe's, so the stars are drawn first and everything after covers them.
    state->setRenderBinDetails(kGlobeBin - 1, "RenderBin");
    return geode.release();
}

void ApplySkyOptions(SceneContext& context)
{
    context.atmosphere->setNodeMask(context.option->GetIsAtmosphereVisible() ? ~0u : 0u);
    context.stars->setNodeMask(context.option->GetIsStarVisible() ? ~0u : 0u);
}
