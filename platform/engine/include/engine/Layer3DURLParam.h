// What Layer3Ds::CreateLayer3D needs to make a layer from a service endpoint (WMTS and the like).
#pragma once

#include <engine/EngineTypes.h>

#include <string>

class Layer3DURLParam
{
public:
    // The URL may carry an access key in its query; the engine never writes it to a log.
    const std::string& GetLayerURL() const { return mURL; }
    void SetLayerURL(const std::string& url) { mURL = url; }
    const std::string& GetDataName() const { return mDataName; }
    void SetDataName(const std::string& name) { mDataName = name; }
    const std::string& GetLayerName() const { return mLayerName; }
    void SetLayerName(const std::string& name) { mLayerName = name; }
    int GetLayerType() const { return mLayerType; }
    void SetLayerType(int type) { mLayerType = type; }
    CacheConfiguePtr GetCacheConfigue() const { return mCacheConfigue; }
    void SetCacheConfigue(const CacheConfiguePtr& config) { mCacheConfigue = config; }

private:
    std::string mURL;
    std::string mDataName;
    std::string mLayerName;
    int mLayerType = 0;
    CacheConfiguePtr mCacheConfigue;
};
