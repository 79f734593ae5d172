// Collects the viewer's debug lines about tiles it did not read ("tile not read: <file> <why>"),
// which the pager's thread writes, while an object of this class lives.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

class NotReadLog
{
public:
    NotReadLog()
    {
        Clear();
        mPrevious = qInstallMessageHandler(&NotReadLog::Handle);
    }
    ~NotReadLog() { qInstallMessageHandler(mPrevious); }
    NotReadLog(const NotReadLog&) = delete;
    NotReadLog& operator=(const NotReadLog&) = delete;

    static QStringList Lines()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Kept();
    }
    // The lines that name the text (a file's name), so far.
    static int Count(const QString& text) { return Lines().filter(text).size(); }
    static void Clear()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Kept().clear();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static QStringList& Kept()
    {
        static QStringList lines;
        return lines;
    }
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (!message.startsWith("tile not read:"))
            return;
        std::lock_guard<std::mutex> lock(Mutex());
        Kept().append(message);
    }
    QtMessageHandler mPrevious;
};
