#include "network/HttpClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace engine {

bool HttpGet(const QString& url, int timeoutMs, QByteArray& body, std::string& error, qint64 maxBytes,
             const std::atomic<bool>* cancel)
{
    body.clear();
    if (!QCoreApplication::instance()) {
        error = "no application event loop for network requests";
        return false;
    }
    QUrl target(url);
    if (!target.isValid() || (target.scheme() != "http" && target.scheme() != "https")) {
        error = "not an HTTP address: " + LoggableUrl(url).toStdString();
        return false;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(target);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bool tooLarge = false;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, [&](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes) {
            tooLarge = true;
            loop.quit();
        }
    });
    // A cancel may come from another thread or from a timer of this one.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&]() {
        if (cancel && *cancel)
            loop.quit();
    });
    if (cancel)
        watch.start(20);
    timer.start(timeoutMs);
    // User input stays queued while a request runs, so that nothing starts anew inside it; drawing
    // and the timers go on. A modal window of the caller (a wait with its Cancel) takes input all
    // the same: the toolkit keeps that input from every other window.
    const QGuiApplication* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    loop.exec(gui && QGuiApplication::modalWindow() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    if (cancel && *cancel && !reply->isFinished()) {
        reply->abort();
        error = "the request to " + LoggableUrl(url).toStdString() + " was cancelled";
        return false;
    }
    if (tooLarge) {
        reply->abort();
        error = "the answer from " + LoggableUrl(url).toStdString() + " is larger than " + std::to_string(maxBytes) +
                " bytes";
        return false;
    }
    if (!reply->isFinished()) {
        reply->abort();
        error = "no answer from " + LoggableUrl(url).toStdString() + " within " + std::to_string(timeoutMs) + " ms";
        return false;
    }
    if (reply->error() != QNetworkReply::NoError) {
        error = "request to " + LoggableUrl(url).toStdString() + " failed: " + reply->errorString().toStdString();
        // errorString may quote the full address; keep keys out of the message all the same.
        if (!target.query().isEmpty())
            error = "request to " + LoggableUrl(url).toStdString() + " failed";
        return false;
    }
    body = reply->readAll();
    return true;
}

QString ServicePath(const std::string& serviceUrl, const QString& path)
{
    // The path goes below the service's own; a query (an access key) stays at the end.
    QUrl url(QString::fromStdString(serviceUrl).trimmed());
    QString base = url.path(QUrl::FullyEncoded);
    while (base.endsWith('/'))
        base.chop(1);
    url.setPath(base + "/" + path, QUrl::TolerantMode);
    return url.toString(QUrl::FullyEncoded);
}

std::string EncodeUrlPath(const std::string& path)
{
    QStringList segments = QString::fromStdString(path).split('/');
    for (QString& segment : segments)
        segment = QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return segments.join('/').toStdString();
}

bool IsConfinedPath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    for (const QString& segment : QString::fromStdString(path).split(QRegExp("[/\\\\]"))) {
        if (segment == "..")
            return false;
    }
    return true;
}

QString LoggableUrl(const QString& url)
{
    return QUrl(url).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

} // namespace engine
