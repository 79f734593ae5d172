// Loading a scene from its service: the scene's layer list, then each layer's profile, one
// request after another while the viewer holds its input back. A host that does not answer is
// waited for once per loading, not once per layer, and a loading can be cancelled at any time.
#pragma once

#include "network/HttpClient.h"

#include <QElapsedTimer>

#include <atomic>

class SceneLoading
{
public:
    // A new loading: forgets an earlier cancel and an earlier unanswered host.
    void Begin();
    // Ends the request under way and refuses the loading's further ones; safe from any thread.
    void Cancel() { mCancelled = true; }
    // A request of the loading. After a cancel, or after a request went unanswered, the requests
    // that follow straight on (those of the same loading) are refused at once.
    bool Get(const QString& url, int timeoutMs, QByteArray& body, std::string& error,
             qint64 maxBytes = engine::kMaxDownloadBytes);

private:
    // True while requests are refused; a stop ends a moment after the last refused request.
    bool Stopped(const QString& url, std::string& error);

    std::atomic<bool> mCancelled{false};
    bool mGaveUp = false;
    QElapsedTimer mSinceStop;
};
