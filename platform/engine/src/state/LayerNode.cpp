/*
 * Keeps the node a layer draws and the layer's bounds while the layer is attached, and hides or
 * shows that node.
 */
#include <engine/LayerNode.h>

#include <osg/Node>

#include <boost/make_shared.hpp>

LayerNode::LayerNode() = default;
LayerNode::~LayerNode() = default;

void LayerNode::Attach(osg::Node* node, const Rectangle2D& bounds)
{
    mNode = node;
    mBounds = bounds;
    mValid = true;
}

void LayerNode::Detach()
{
    mNode = nullptr;
    mValid = false;
}

osg::Node* LayerNode::GetNode() const
{
    return mNode.get();
}

Rectangle2DPtr LayerNode::GetBounds() const
{
    return boost::make_shared<Rectangle2D>(mBounds);
}

void LayerNode::SetVisible(bool visible)
{
    // Setting every mask bit lets each traversal reach the node, while zero skips it. With no node
    // attached, the call does nothing.
    if (mNode)
        mNode->setNodeMask(visible ? ~0u : 0u);
}
