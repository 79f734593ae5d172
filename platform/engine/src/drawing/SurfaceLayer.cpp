#include "drawing/SurfaceLayer.h"

#include <osg/CullFace>
#include <osg/Depth>

SurfaceLayerGroup::SurfaceLayerGroup(osg::Node* content)
{
    addChild(content);
    osg::StateSet* state = content->getOrCreateStateSet();
    state->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    state->setAttribute(new osg::Depth(osg::Depth::ALWAYS, 0.0, 1.0, false));
    state->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK), osg::StateAttribute::ON);
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    SetListIndex(0);
}

void SurfaceLayerGroup::SetListIndex(int index)
{
    getChild(0)->getOrCreateStateSet()->setRenderBinDetails(kSurfaceBin + index, "RenderBin");
}
