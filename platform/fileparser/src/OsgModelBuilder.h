// Builds the model tree from a scene graph read by OpenSceneGraph: paged levels
// of detail with their patches and links, geodes with the transforms above
// them folded into their position, skeletons, materials and textures.
#pragma once

#include <model/KxModelNode.h>

#include <osg/Node>

#include <string>
#include <vector>

struct OsgModelBuildOptions {
    // The tile's file name without folder: the file name of the patches that
    // hold its geometry, and the prefix of every entity name.
    NerqUnicodeString fileName;
    // Receives a line per image the model is built without (one no texture
    // can be made of); may be null.
    std::vector<std::string>* imagesLeftOut = nullptr;
    // The tile's folder, which the reader gives the paged levels that store
    // no folder of their own; empty when the scene came from no file.
    std::string folder;
};

// False with a message when the scene holds something that cannot be carried
// over faithfully (indices past the vertices, vertex arrays of unknown types).
bool BuildModelFromOsg(osg::Node& scene, const OsgModelBuildOptions& options, KxModelNode& node, std::string& error);
