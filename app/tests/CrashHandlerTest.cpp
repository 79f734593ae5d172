// The program itself: a crash signal leaves its line in the log and still ends the process
// by that signal.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QString ProgramPath()
{
    return QString::fromUtf8(VELMOR_PROGRAM);
}

// Whether the process has a handler of its own for the signal: its bit in the "SigCgt" mask of
// /proc/<pid>/status.
bool Catches(pid_t pid, int signal)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

TEST(CrashHandler, SignalIsLoggedAndEndsTheProgram)
{
    ASSERT_TRUE(QFile::exists(ProgramPath())) << ProgramPath().toStdString();
    const struct { int signal; const char* name; } cases[] = {
        {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir state;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_STATE_HOME", state.path());
        const QString log = state.path() + "/dravelin-velmor/velmor.log";

        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(ProgramPath(), QStringList());
        ASSERT_TRUE(program.waitForStarted(10000));
        // The handlers are installed before main, right after the log is opened; the signal is
        // sent once the kernel says the program catches it.
        const pid_t pid = static_cast<pid_t>(program.processId());
        QElapsedTimer clock;
        clock.start();
        while (!Catches(pid, c.signal) && clock.elapsed() < 10000)
            QThread::msleep(20);
        ASSERT_TRUE(Catches(pid, c.signal));
        ASSERT_TRUE(QFile::exists(log));

        ::kill(pid, c.signal);
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(program.exitCode(), c.signal);

        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        EXPECT_TRUE(text.contains("crash: signal " + QByteArray::number(c.signal) + " (" + c.name + ")"))
            << text.toStdString();
    }
}

} // namespace
