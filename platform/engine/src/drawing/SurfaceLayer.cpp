/*
 * Builds the render state that draws surface layers without depth, and sets their draw order
 * through render bins. SetSurfaceListIndex finds the wrapper below a layer's node with a visitor.
 */
#include "drawing/SurfaceLayer.h"

#include <osg/CullFace>
#include <osg/Depth>
#include <osg/NodeVisitor>

SurfaceLayerGroup::SurfaceLayerGroup(osg::Node* content)
{
    addChild(content);
    osg::StateSet* state = content->getOrCreateStateSet();
    state->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    // Depth is never written, so what is drawn later is not hidden by a layer.
    state->setAttribute(new osg::Depth(osg::Depth::ALWAYS, 0.0, 1.0, false));
    // With depth testing off, back-face culling is what hides the globe's far side.
    state->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK), osg::StateAttribute::ON);
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    SetListIndex(0);
}

void SurfaceLayerGroup::SetListIndex(int index)
{
    // Example: index 2 puts the content in bin -998, after bins -1000 and -999.
    getChild(0)->getOrCreateStateSet()->setRenderBinDetails(kSurfaceBin + index, "RenderBin");
}

namespace {

class SurfaceOrder : public osg::NodeVisitor
{
public:
    explicit SurfaceOrder(int index) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), mIndex(index) {}

    void apply(osg::Group& group) override
    {
        // Stops at the first wrapper on each branch and does not descend into its content.
        if (SurfaceLayerGroup* surface = dynamic_cast<SurfaceLayerGroup*>(&group))
            surface->SetListIndex(mIndex);
        else
            traverse(group);
    }

private:
    int mIndex;
};

} // namespace

void SetSurfaceListIndex(osg::Node& layerNode, int index)
{
    SurfaceOrder order(index);
    layerNode.accept(order);
}
