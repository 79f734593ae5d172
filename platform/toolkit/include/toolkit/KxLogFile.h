// The program's log: one line per record, appended to velmor.log in the
// user's state folder ($XDG_STATE_HOME/dravelin-velmor/, else
// ~/.local/state/dravelin-velmor/). Also the crash handler that leaves a last
// line there when the process dies by a signal.
#pragma once

#include <base/NerqUnicodeString.h>

#include <mutex>

class KxLogFile {
public:
    static KxLogFile& GetInstance();

    // Appends "<UTC time> level <level> code <code> at <source>:<line>:
    // <message>". Control characters in the texts are written as \xNN, so a
    // record is always exactly one line. Safe from any thread; false when
    // the log could not be written.
    bool RecordLog(int level, int code, const NerqUnicodeString& message, const NerqUnicodeString& source, int line);

    // The log file's path as the environment gives it now; "" when the
    // user has no home folder to put it in.
    static NerqUnicodeString GetLogPath();

    // Installs Dump for SIGINT, SIGILL, SIGFPE, SIGSEGV, SIGTERM and SIGABRT,
    // each reset to its default action when it fires (SA_RESETHAND), and
    // opens the log beforehand so that Dump only has to write. false when a
    // handler could not be installed.
    static bool InstallCrashHandler();

    // The crash handler: writes "<UTC time> crash: signal <n> (<name>)" to
    // the log and to standard error using write(2) alone, then raises the
    // signal again with its default action, so the process still ends as
    // the signal says. Async-signal-safe.
    static void Dump(int signal);

private:
    KxLogFile() = default;
    std::mutex m_mutex;
};
