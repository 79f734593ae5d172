// An online map drawn on the globe: its tiles are fetched in the background as the eye needs
// them, and a tile gives way to its four children only once all of them have arrived, so the map
// never shows holes where it was drawn before. A tile that fails leaves its parent in place.
#pragma once

#include "drawing/TiledSurface.h"
#include "network/TileAddress.h"
#include "network/TileFetcher.h"

#include <engine/EngineTypes.h>

#include <osg/Array>

#include <boost/weak_ptr.hpp>

#include <QElapsedTimer>

#include <map>
#include <memory>
#include <string>

class MapImagery : public TiledSurface
{
public:
    // The layer's own settings (background transparency, opacity) are read from it in each frame.
    MapImagery(const TileSource& source, const std::string& name, const FetchLimits& limits,
               const boost::weak_ptr<Layer3D>& layer);
    ~MapImagery() override;

    int RequestsSent() const { return mFetcher->Sent(); }

protected:
    void BeginFrame() override;
    void EndFrame() override;
    osg::Node* Patch(const TileKey& key) override;
    bool MayRefine(const TileKey& key) override;

private:
    bool Failed(const TileKey& key) const;
    void Need(const TileKey& key);
    void Arrived(const FetchedTile& tile);

    TileSource mSource;
    boost::weak_ptr<Layer3D> mLayer;
    std::unique_ptr<TileFetcher> mFetcher;
    osg::ref_ptr<osg::Vec4Array> mColour;
    bool mTransparent = false;
    std::map<TileKey, qint64> mFailed;   // when, on mClock
    QElapsedTimer mClock;
    std::vector<TileRequest> mWanted;
};
