// Fetches map tile images over HTTP on a thread of its own, so that a slow or silent server never
// holds up a frame: at most a few requests at a time, each with a time limit and a size limit;
// tiles are decoded there too and handed over when the drawing side asks for them.
#pragma once

#include "drawing/Tiling.h"

#include <QImage>
#include <QString>
#include <QThread>

#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class QNetworkAccessManager;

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

class TileFetcher : public QThread
{
public:
    // layerName only names the layer in messages.
    TileFetcher(const std::string& layerName, const FetchLimits& limits);
    ~TileFetcher() override;

    // The tiles wanted now, most needed first; those still waiting from an earlier call and not
    // wanted any more are dropped. Tiles already fetched or under way are not asked again.
    void Want(const std::vector<TileRequest>& tiles);
    // Tiles that arrived (or failed) since the last call.
    std::vector<FetchedTile> Take();
    // Requests sent so far.
    int Sent() const { return mSent; }

protected:
    void run() override;

private:
    void StartMore(QNetworkAccessManager& manager);
    void Finish(FetchedTile tile);

    std::string mLayerName;
    FetchLimits mLimits;
    std::mutex mMutex;
    std::deque<TileRequest> mWaiting;
    std::set<TileKey> mUnderWay;   // sent and not yet taken
    std::vector<FetchedTile> mDone;
    std::atomic<QObject*> mPump{nullptr};
    std::atomic<int> mSent{0};
    int mRunning = 0;   // the worker thread's own count
};
