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
        // The log is opened when the handlers are installed, before main.
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(log) && clock.elapsed() < 10000)
            QThread::msleep(20);
        ASSERT_TRUE(QFile::exists(log));
        QThread::msleep(300);

        ::kill(static_cast<pid_t>(program.processId()), c.signal);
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
