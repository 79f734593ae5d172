// Turns a model tree read by the model library into a scene graph: paged levels of detail keep
// their finer files as paged children, read in the background when the camera comes near.
#pragma once

#include <osg/Image>
#include <osg/Node>

class KxModelNode;
class KxTextureData;

// folder: where the tree's relative file names point (a folder or a URL, ending in '/').
osg::Node* ModelTreeToOsg(const KxModelNode& model, const std::string& folder);
// The pixels of a texture as a scene-graph image (rows from the bottom up); an encoded texture is
// decoded here, where it is drawn. Null when it cannot be decoded.
osg::Image* TextureDataToImage(const KxTextureData& texture);
