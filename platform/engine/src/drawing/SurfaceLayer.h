// Layers that lie on the sphere (online maps, draped images) are drawn after the globe and
// before everything that stands on it, one over the other in the order of the layer list. They
// test no depth: the globe is convex, so its sides facing the eye are exactly what shows, and a
// draped mesh never sinks into the globe's finer patches near the eye.
#pragma once

#include <osg/Group>

// Render bins: the stars first, then the globe, then the surface layers from this bin on, by
// list index.
const int kGlobeBin = -2000;
const int kSurfaceBin = -1000;

// Wraps what draws a surface layer; the wrapper is the layer's node, so that the layer's own
// display settings (opacity, visibility) stay on the wrapper and the order on its content.
class SurfaceLayerGroup : public osg::Group
{
public:
    explicit SurfaceLayerGroup(osg::Node* content);
    // Draws the layer as the index-th of the list, over those before it.
    void SetListIndex(int index);
};

// The same for the surface layer somewhere below a layer's node (its display settings wrap it);
// nothing for other layers.
void SetSurfaceListIndex(osg::Node& layerNode, int index);
