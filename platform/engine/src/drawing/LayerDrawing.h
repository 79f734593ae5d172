// The scene-graph nodes that draw one 3D layer the way its properties ask: raised by its bottom
// altitude, filled, outlined or both in its colours, blended by its opacity, culled by its face
// direction, shown only between its visible altitudes and paged at its texture detail.
#pragma once

#include <osg/Group>
#include <osg/Vec4>

struct LayerLook
{
    bool visible = true;
    int opaqueRate = 100;          // percent
    double lowestAltitude = 0.0;   // of the eye above the sphere, metres
    double highestAltitude = 0.0;  // 0 or less: no upper limit
    float lodScale = 1.0f;         // above 1 pages coarser levels
    unsigned cullMode = 1;         // 1 both sides, 2 clockwise faces culled, 3 counter-clockwise
    int fillMode = 1;              // Fill3DMode: 1 faces, 2 lines, 3 faces with lines over them
    osg::Vec4 foreColour{1, 1, 1, 1};
    osg::Vec4 lineColour{1, 1, 1, 1};
    double bottomAltitude = 0.0;   // metres the layer is raised along the up direction
    bool castsShadow = false;
};

// Puts the layer's content below the nodes that carry its look; the result is the layer's node.
osg::Group* WrapLayerContent(osg::Node* content);
void ApplyLayerLook(osg::Group& layer, const LayerLook& look);
// The content given to WrapLayerContent.
osg::Node* LayerContent(osg::Group& layer);
// Packed KxColorValue3D colour as red, green, blue and alpha fractions.
osg::Vec4 UnpackColour(int packed);
