// Fetches map tile images over HTTP without waiting for them, so that a slow or silent server never
// holds up a frame: at most a few requests at a time, each with a time limit and a size limit.
// Answers arrive through the calling thread's event loop (the GUI thread's) and are decoded
// there; the drawing side takes them when it draws the next frame.
#pragma once

#include "drawing/Tiling.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QString>

#include <deque>
#include <set>
#include <string>
#include <vector>

struct TileRequest
{
    TileKey key;
    QString url;
};

struct FetchedTile
{
    TileKey key;
    QImage image;        // RGBA, null on failure
    std::string error;   // why it failed; never holds the address's query
};

struct FetchLimits
{
    int concurrent = 6;
    int timeoutMs = 15000;
    qint64 maxBytes = 4 << 20;
};

class TileFetcher
{
public:
    // layerName only names the layer in messages.
    TileFetcher(const std::string& layerName, const FetchLimits& limits);
    // Aborts what is still under way.
    ~TileFetcher();

    // The tiles wanted now, most needed first; those still waiting from an earlier call and not
    // wanted any more are dropped. Tiles already fetched or under way are not asked again.
    void Want(const std::vector<TileRequest>& tiles);
    // Tiles that arrived (or failed) since the last call.
    std::vector<FetchedTile> Take();
    // Requests sent so far.
    int Sent() const { return mSent; }
    // Tiles of all fetchers sent and not yet taken: while there are any, frames must go on.
    static int UnderWayEverywhere();

private:
    void StartMore();

    std::string mLayerName;
    FetchLimits mLimits;
    QNetworkAccessManager mManager;
    std::deque<TileRequest> mWaiting;
    std::set<TileKey> mUnderWay;   // sent and not yet taken
    std::vector<FetchedTile> mDone;
    int mSent = 0;
    int mRunning = 0;
};
