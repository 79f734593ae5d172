// Turns local cache files into scene-graph nodes: model caches (".scp"), image caches (".sci3d")
// and terrain caches (".sct"), each with the geographic bounds it covers.
#pragma once

#include "network/ServedTiles.h"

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

// Tiles are read from the profile's own folder or, when served is given, from the service.
bool LoadModelCache(const std::string& profilePath, const ServedTiles* served, LoadedLayer& layer, std::string& error);
bool LoadImageCache(const std::string& profilePath, LoadedLayer& layer, std::string& error);
bool LoadTerrainCache(const std::string& profilePath, LoadedLayer& layer, std::string& error);
// The same for a profile whose bytes are already read: profilePath names it (its folder holds what
// it refers to) and is not read.
bool LoadModelCacheBytes(const std::string& profilePath, const std::string& bytes, const ServedTiles* served,
                         LoadedLayer& layer, std::string& error);
bool LoadImageCacheBytes(const std::string& profilePath, const std::string& bytes, LoadedLayer& layer,
                         std::string& error);
bool LoadTerrainCacheBytes(const std::string& profilePath, const std::string& bytes, LoadedLayer& layer,
                           std::string& error);
