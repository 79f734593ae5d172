// What a layer handle wraps while the layer is part of the scene: the node that draws it and the
// geographic bounds it covers. Detached, it wraps nothing and stays harmless to use.
#pragma once

#include <engine/Rectangle2D.h>

#include <osg/ref_ptr>

namespace osg { class Node; }

class LayerNode
{
public:
    LayerNode();
    ~LayerNode();
    LayerNode(const LayerNode&) = delete;
    LayerNode& operator=(const LayerNode&) = delete;

    bool IsValid() const { return mValid; }
    void Attach(osg::Node* node, const Rectangle2D& bounds);
    void Detach();
    osg::Node* GetNode() const;
    Rectangle2DPtr GetBounds() const;
    void SetVisible(bool visible);

private:
    osg::ref_ptr<osg::Node> mNode;
    Rectangle2D mBounds;
    bool mValid = false;
};
