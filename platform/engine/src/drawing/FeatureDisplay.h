// Objects of a layer by their feature ids: the ids that tiles carry per vertex are kept beside
// their geometry, so that a click finds the object under it, selected objects are drawn in the
// highlight colour, and objects are shown or hidden by id.
#pragma once

#include <osg/Drawable>
#include <osg/Geometry>
#include <osg/Group>

#include <vector>

class Selection3D;

// Takes a tile geometry's per-vertex feature ids (a one-component second colour) out of the arrays
// the graphics driver sees and keeps them for the layer's feature display.
void KeepFeatureIds(osg::Geometry& geometry);
// The feature id of a vertex of a drawable; false when it carries no ids.
bool FeatureIdOf(const osg::Drawable& drawable, unsigned vertex, unsigned& id);
// Hands the layer's selection and its shown or hidden ids to the drawing of its tiles.
void UpdateFeatureDisplay(osg::Group& layer, const Selection3D& selection, const std::vector<int>& listed,
                          bool onlyListed);
