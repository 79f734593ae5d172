// Plain HTTP(S) requests for scene services: a bounded wait on a local event loop, so the window
// keeps drawing and answering while a request runs, and a clear reason when one fails.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <string>

namespace engine {

// Largest answer HttpGet takes: profiles and the images of draped caches are far smaller.
const qint64 kMaxDownloadBytes = 64 << 20;

// GETs url. False with a reason (unreachable host, time-out, HTTP error, an answer larger than
// maxBytes, a cancel) when no body came. cancel, when given, is watched while the request runs.
bool HttpGet(const QString& url, int timeoutMs, QByteArray& body, std::string& error,
             qint64 maxBytes = kMaxDownloadBytes, const std::atomic<bool>* cancel = nullptr);
// Joins a service URL and a path (percent-encoded) below it; the URL's query stays at the end.
QString ServicePath(const std::string& serviceUrl, const QString& path);
// Percent-encodes each segment of a '/' separated relative path.
std::string EncodeUrlPath(const std::string& path);
// True for a relative path that stays inside its folder (no "..", no root, no drive).
bool IsConfinedPath(const std::string& path);
// The URL without its query and fragment: access keys travel in the query and are never logged.
QString LoggableUrl(const QString& url);

} // namespace engine
