// Turns local cache files into scene-graph nodes: model caches (".scp"), image caches (".sci3d")
// and terrain caches (".sct"), each with the geographic bounds it covers.
#pragma once

#include <engine/Rectangle2D.h>

#include <osg/Node>
#include <osg/ref_ptr>

#include <string>
#include <vector>

struct LoadedLayer
{
    osg::ref_ptr<osg::Node> node;
    Rectangle2D bounds;
    // Files the cache refers to, relative to its profile's folder (what a service must serve).
    std::vector<std::string> files;
};

// Tiles are read from tileFolder (a folder or the URL of a served folder, ending in '/'), or,
// when it is empty, from the profile's own folder.
bool LoadModelCache(const std::string& profilePath, const std::string& tileFolder, LoadedLayer& layer,
                    std::string& error);
bool LoadImageCache(const std::string& profilePath, LoadedLayer& layer, std::string& error);
bool LoadTerrainCache(const std::string& profilePath, LoadedLayer& layer, std::string& error);
