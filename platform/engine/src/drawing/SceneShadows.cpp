#include "drawing/SceneShadows.h"

#include "state/SceneContext.h"

#include <engine/Sun.h>

#include <osg/CullFace>
#include <osgShadow/ViewDependentShadowMap>

namespace {

// Shadows are drawn up to this distance from the eye: a map over the whole globe would give a
// building no more than a pixel of shadow.
const double kShadowDistance = 5000.0;

// Casters are drawn into the map by their back faces, so that a lit roof does not shade itself in
// speckles at the depth precision of a map some kilometres wide.
class LayerShadowMap : public osgShadow::ViewDependentShadowMap
{
public:
    void init() override
    {
        osgShadow::ViewDependentShadowMap::init();
        if (_shadowCastingStateSet)
            _shadowCastingStateSet->setAttributeAndModes(new osg::CullFace(osg::CullFace::FRONT),
                                                         osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    }
};

bool AnyCaster(const osg::Group& layers)
{
    for (unsigned i = 0; i < layers.getNumChildren(); ++i)
        if (layers.getChild(i)->getNodeMask() & kCastsShadowMask)
            return true;
    return false;
}

} // namespace

SceneShadows::SceneShadows() : mShadowed(new osgShadow::ShadowedScene)
{
    osgShadow::ShadowSettings* settings = mShadowed->getShadowSettings();
    settings->setReceivesShadowTraversalMask(kReceivesShadowMask);
    settings->setCastsShadowTraversalMask(kCastsShadowMask);
    settings->setMaximumShadowMapDistance(kShadowDistance);
    settings->setTextureSize(osg::Vec2s(2048, 2048));
    mShadowed->setShadowTechnique(new LayerShadowMap);
}

osg::Node* SceneShadows::Scene(SceneContext& context)
{
    if (!context.sun->GetIsVisible() || !AnyCaster(*context.layers)) {
        mShadowed->removeChildren(0, mShadowed->getNumChildren());
        return context.root.get();
    }
    // Only layers cast: everything else keeps the caster bit off.
    for (osg::Node* node : {context.globe.get(), context.grid.get(), static_cast<osg::Node*>(context.terrain.get()),
                            static_cast<osg::Node*>(context.gridLabels.get()), context.atmosphere.get(), context.stars.get()})
        if (node)
            node->setNodeMask(node->getNodeMask() & ~kCastsShadowMask);
    if (mShadowed->getNumChildren() == 0)
        mShadowed->addChild(context.root.get());
    return mShadowed.get();
}
