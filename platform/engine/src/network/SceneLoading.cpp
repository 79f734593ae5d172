#include "network/SceneLoading.h"

namespace {

// Requests of one loading follow each other within this time.
const qint64 kLoadingGapMs = 1000;

} // namespace

void SceneLoading::Begin()
{
    mCancelled = false;
    mGaveUp = false;
    mSinceStop.invalidate();
}

bool SceneLoading::Stopped(const QString& url, std::string& error)
{
    if (!mCancelled && !mGaveUp)
        return false;
    if (mSinceStop.isValid() && mSinceStop.elapsed() > kLoadingGapMs) {
        // A later request is a loading of its own.
        Begin();
        return false;
    }
    error = mCancelled ? "the loading was cancelled"
                       : "the service did not answer earlier in this loading: " + engine::LoggableUrl(url).toStdString();
    mSinceStop.start();
    return true;
}

bool SceneLoading::Get(const QString& url, int timeoutMs, QByteArray& body, std::string& error, qint64 maxBytes)
{
    body.clear();
    if (Stopped(url, error))
        return false;
    QElapsedTimer clock;
    clock.start();
    bool got = engine::HttpGet(url, timeoutMs, body, error, maxBytes, &mCancelled);
    // Qt's timers may end a wait a little early.
    if (!got && (mCancelled || clock.elapsed() >= timeoutMs * 0.95)) {
        mGaveUp = !mCancelled;
        mSinceStop.start();
    }
    return got;
}
