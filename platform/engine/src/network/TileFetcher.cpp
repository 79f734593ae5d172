/*
 * Fetches tile images asynchronously with a per-fetcher QNetworkAccessManager. Want replaces the
 * queue of waiting requests and StartMore sends from its front up to the concurrency limit; each
 * reply's finished handler decodes or records an error, queues the result in mDone and sends the
 * next. Take hands the results over and only then frees their keys, so a key stays in mUnderWay
 * from sending until it is taken. A process-wide atomic counter sums those keys over all fetchers.
 */
#include "network/TileFetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <QDebug>

#include <algorithm>
#include <atomic>

namespace {

// Counts keys in every fetcher's mUnderWay; raised when a request is sent, lowered on Take or
// destruction.
std::atomic<int> sTilesUnderWay{0};

} // namespace

int TileFetcher::UnderWayEverywhere()
{
    return sTilesUnderWay.load();
}

TileFetcher::TileFetcher(const std::string& layerName, const FetchLimits& limits)
    : mLayerName(layerName), mLimits(limits)
{
}

TileFetcher::~TileFetcher()
{
    // mUnderWay also holds finished but untaken tiles, so its whole size is removed, keeping the
    // shared count from staying raised.
    sTilesUnderWay -= int(mUnderWay.size());
    // Replies still under way are aborted without reporting back to a fetcher that is gone.
    for (QNetworkReply* reply : mManager.findChildren<QNetworkReply*>()) {
        reply->disconnect();
        reply->abort();
    }
}

void TileFetcher::Want(const std::vector<TileRequest>& tiles)
{
    // Waiting tiles from an earlier call are dropped; keys still in mUnderWay are skipped here and
    // again in StartMore.
    mWaiting.clear();
    for (const TileRequest& tile : tiles)
        if (!mUnderWay.count(tile.key))
            mWaiting.push_back(tile);
    StartMore();
}

std::vector<FetchedTile> TileFetcher::Take()
{
    std::vector<FetchedTile> done;
    done.swap(mDone);
    // erase returns 1 or 0, so the shared count drops only for keys this fetcher held.
    for (const FetchedTile& tile : done)
        sTilesUnderWay -= int(mUnderWay.erase(tile.key));
    return done;
}

void TileFetcher::StartMore()
{
    while (mRunning < mLimits.concurrent) {
        if (mWaiting.empty())
            return;
        TileRequest tile = mWaiting.front();
        mWaiting.pop_front();
        // Skips a key already sent, including a key listed twice in one Want.
        if (!mUnderWay.insert(tile.key).second)
            continue;
        ++sTilesUnderWay;
        QNetworkRequest request{QUrl(tile.url)};
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // Ends a request that receives no data for this long; the handler reports it as no answer.
        request.setTransferTimeout(mLimits.timeoutMs);
        // Public tile servers turn away requests that do not say which program makes them.
        request.setHeader(QNetworkRequest::UserAgentHeader, "Dravelin Velmor");
        QNetworkReply* reply = mManager.get(request);
        ++mRunning;
        ++mSent;
        // Shared by both handlers so that finished can tell a size abort from any other abort.
        auto tooLarge = std::make_shared<bool>(false);
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [this, reply, tooLarge](qint64 received,
                                                                                                 qint64 total) {
            // total is -1 while the size is unknown, so received is checked too; a larger declared
            // size aborts before the body arrives.
            if (received > mLimits.maxBytes || total > mLimits.maxBytes) {
                *tooLarge = true;
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, tile, tooLarge]() {
            // Deleted later because the reply is still emitting its own signal here.
            reply->deleteLater();
            // Lowered before StartMore below, so this request's slot is free for the next waiting
            // tile.
            --mRunning;
            FetchedTile fetched;
            fetched.key = tile.key;
            // 0 when no HTTP status came back, such as on a connection failure.
            int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Checked first because the size abort also leaves an operation-cancelled error.
            if (*tooLarge) {
                fetched.error = "larger than " + std::to_string(mLimits.maxBytes) + " bytes";
            } else if (reply->error() == QNetworkReply::OperationCanceledError ||
                       reply->error() == QNetworkReply::TimeoutError) {
                fetched.error = "no answer within " + std::to_string(mLimits.timeoutMs) + " ms";
            } else if (reply->error() != QNetworkReply::NoError) {
                // The reply's own text may quote the address, key and all: only the status goes out.
                fetched.error = status ? "HTTP status " + std::to_string(status)
                                       : "network error " + std::to_string(int(reply->error()));
            } else {
                QImage image;
                // loadFromData picks the format from the bytes; the result is converted to
                // RGBA8888 for drawing.
                if (image.loadFromData(reply->readAll()))
                    fetched.image = image.convertToFormat(QImage::Format_RGBA8888);
                else
                    fetched.error = "not an image";
            }
            if (!fetched.error.empty())
                qDebug().noquote() << "tile" << fetched.key.level << fetched.key.x << fetched.key.y << "of"
                                   << QString::fromStdString(mLayerName) << "from"
                                   << QUrl(tile.url).host() << "not drawn:" << QString::fromStdString(fetched.error);
            mDone.push_back(std::move(fetched));
            // Sending from inside the handler keeps the queue draining without any further call to
            // Want.
            StartMore();
        });
    }
}
