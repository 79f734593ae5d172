// How a layer's display settings reach its scene-graph node: opacity and the altitudes of the eye
// between which the layer shows.
#pragma once

#include <osg/Node>
#include <osg/StateSet>

// Opacity in percent; 100 draws the layer as it is.
void ApplyOpacity(osg::StateSet& state, int percent);
// Skips the node while the eye's height above the sphere lies outside [lowest, highest]; a highest
// altitude of 0 or less sets no upper limit.
void ApplyVisibleAltitudes(osg::Node& node, double lowest, double highest);
