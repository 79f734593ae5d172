// KxLogFile: where the log goes, what a record looks like, records from
// many threads, and the crash handler in a dying child process.
#include <toolkit/KxLogFile.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

// Points the log at a folder of the test's own for the test's duration. The
// folder depends on the name alone, so that a death test's child process,
// which runs the test again from its start, finds the same one.
class LogFolder {
public:
    // Records both the old value and whether the variable was set at all, so the destructor can
    // restore the variable exactly, unsetting it again when it had no value before.
    explicit LogFolder(const std::string& name)
    {
        const char* state = std::getenv("XDG_STATE_HOME");
        m_saved = state ? state : "";
        m_hadValue = state != nullptr;
        const char* build = std::getenv("VELMOR_BINARY_DIR");
        // The folder is VELMOR_BINARY_DIR, or the system temp folder when that is unset, followed
        // by "velmor-log-tests" and the name. For example, "record" with no build variable gives
        // <temp>/velmor-log-tests/record.
        m_folder = (build ? std::filesystem::path(build) : std::filesystem::temp_directory_path()) /
                   "velmor-log-tests" / name;
        // Removing the folder first means the log starts empty, so the line counts below see only
        // this test's records. A death test's child also does this removal, but before it writes
        // anything.
        std::filesystem::remove_all(m_folder);
        // The log follows XDG_STATE_HOME, so the path LogPath builds from the folder is where
        // records land. The 1 overwrites any value already set.
        setenv("XDG_STATE_HOME", m_folder.c_str(), 1);
    }
    // Only the variable is restored; the folder and its log stay on disk after the test.
    ~LogFolder()
    {
        if (m_hadValue)
            setenv("XDG_STATE_HOME", m_saved.c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
    }
    std::string LogPath() const { return (m_folder / "dravelin-velmor" / "velmor.log").string(); }
    // When no log file exists, the stream just fails and this gives an empty vector, so a test
    // expecting records fails on its size check rather than by throwing.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(LogPath());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::filesystem::path m_folder;
    std::string m_saved;
    bool m_hadValue = false;
};

// With HOME fixed, each case sets or unsets XDG_STATE_HOME. An absolute value is used as given,
// while a relative value or none falls back to HOME/.local/state.
TEST(KxLogFile, LogLivesInTheUserStateFolder)
{
    // Both variables are saved as strings before the loop changes them, so they can be put back at
    // the end.
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    const char* savedState = std::getenv("XDG_STATE_HOME");
    const std::string state = savedState ? savedState : "";

    struct Case {
        const char* state;  // null: unset
        const char* expected;
    };
    const Case cases[] = {
        {"/var/tmp/state", "/var/tmp/state/dravelin-velmor/velmor.log"},
        {"relative/state", "/home/someone/.local/state/dravelin-velmor/velmor.log"},
        {nullptr, "/home/someone/.local/state/dravelin-velmor/velmor.log"},
    };
    setenv("HOME", "/home/someone", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state ? c.state : "(unset)");
        if (c.state)
            setenv("XDG_STATE_HOME", c.state, 1);
        else
            unsetenv("XDG_STATE_HOME");
        EXPECT_EQ(KxLogFile::GetLogPath().ToStd(), c.expected);
    }

    if (savedHome)
        setenv("HOME", home.c_str(), 1);
    if (savedState)
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

TEST(KxLogFile, ARecordIsOneLineWithItsFields)
{
    LogFolder folder("record");
    // Each record starts with a 20-character timestamp, checked below by position: '-' at 4, 'T'
    // at 10, 'Z' at 19, as in a YYYY-MM-DDTHH:MM:SSZ form. substr(20) therefore begins at the
    // space before "level".
    ASSERT_TRUE(KxLogFile::GetInstance().RecordLog(400, -100, "ToConfigFile failed!!!", "s3mbtool", 5948));
    ASSERT_TRUE(KxLogFile::GetInstance().RecordLog(300, 2, "name\nwith\rbreaks 中文", "src\tfile", 1));
    const std::vector<std::string> lines = folder.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(20), " level 400 code -100 at s3mbtool:5948: ToConfigFile failed!!!");
    // Tab, newline and carriage return, in both the text and the source name, become \x escapes
    // with two lower-case hex digits (\x09, \x0a, \x0d). This keeps each record on one line, while
    // the non-ASCII text passes through as is.
    EXPECT_EQ(lines[1].substr(20), " level 300 code 2 at src\\x09file:1: name\\x0awith\\x0dbreaks 中文");
    EXPECT_EQ(lines[0][4], '-');
    EXPECT_EQ(lines[0][10], 'T');
    EXPECT_EQ(lines[0][19], 'Z');
}

TEST(KxLogFile, RecordsFromManyThreadsStayWhole)
{
    LogFolder folder("threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                KxLogFile::GetInstance().RecordLog(400, t, ("worker record " + std::to_string(i)).c_str(), "KxLogFileTest", i);
        });
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<std::string> lines = folder.Lines();
    // 8 threads times 200 records gives 1600 lines. Records that tore or interleaved would change
    // the count or lose the " at KxLogFileTest:" marker from some line.
    EXPECT_EQ(lines.size(), 1600u);
    for (const std::string& line : lines)
        ASSERT_NE(line.find(" at KxLogFileTest:"), std::string::npos) << line;
}

TEST(KxLogFile, CrashHandlerIsInstalledOneShotForEachSignal)
{
    LogFolder folder("install");
    // Each signal's prior action is saved here and put back inside the loop, so the handlers
    // installed by this test do not reach later tests in the same process.
    const int signals[] = {SIGINT, SIGILL, SIGFPE, SIGSEGV, SIGTERM, SIGABRT};
    struct sigaction saved[6];
    for (int i = 0; i < 6; ++i)
        sigaction(signals[i], nullptr, &saved[i]);

    ASSERT_TRUE(KxLogFile::InstallCrashHandler());
    for (int i = 0; i < 6; ++i) {
        struct sigaction action;
        sigaction(signals[i], nullptr, &action);
        EXPECT_EQ(action.sa_handler, &KxLogFile::Dump) << signals[i];
        // SA_RESETHAND makes the handler one-shot: the kernel restores the default action as the
        // handler is entered.
        EXPECT_TRUE(action.sa_flags & SA_RESETHAND) << signals[i];
        sigaction(signals[i], &saved[i], nullptr);
    }
}

struct DumpCase {
    int signal;
    const char* name;
    // The plain case reinstalls Dump with signal(), so the child's death cannot rest on the
    // one-shot flag set by InstallCrashHandler.
    bool viaPlainSignal;  // installed by signal(), without SA_RESETHAND
};

class KxLogFileDump : public ::testing::TestWithParam<DumpCase> {};

// The child installs the handler and raises the signal: it must die by that
// very signal, and leave its line in the log and on standard error.
TEST_P(KxLogFileDump, ChildDiesByTheSignalAndLeavesALine)
{
    // With the threadsafe style, the child reruns the test from its start rather than forking from
    // the current state. This is why LogFolder derives its path from the name alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const DumpCase c = GetParam();
    // The suffix keeps the two SIGTERM cases in separate folders: "dump-SIGTERM" and
    // "dump-SIGTERM-plain".
    LogFolder folder(std::string("dump-") + c.name + (c.viaPlainSignal ? "-plain" : ""));
    const std::string line = "crash: signal " + std::to_string(c.signal) + " (" + c.name + ")";
    // EXPECT_EXIT matches standard error against a regular expression, so the parentheses are
    // escaped. On Linux, SIGINT (2) gives "crash: signal 2 \(SIGINT\)".
    const std::string pattern = "crash: signal " + std::to_string(c.signal) + " \\(" + c.name + "\\)";
    EXPECT_EXIT(
        {
            KxLogFile::InstallCrashHandler();
            if (c.viaPlainSignal)
                signal(c.signal, &KxLogFile::Dump);
            raise(c.signal);
        },
        ::testing::KilledBySignal(c.signal), pattern);
    const std::vector<std::string> lines = folder.Lines();
    // The parent reads the log after the child has died, and exactly one line must be there: the
    // handler wrote once, before the signal ended the process.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(20), " " + line);
}

// There are seven cases, one per signal plus the plain SIGTERM. The name generator appends "Plain"
// so the two SIGTERM instances get distinct names, SIGTERM and SIGTERMPlain.
INSTANTIATE_TEST_SUITE_P(Signals, KxLogFileDump,
                         ::testing::Values(DumpCase{SIGINT, "SIGINT", false}, DumpCase{SIGILL, "SIGILL", false},
                                           DumpCase{SIGFPE, "SIGFPE", false}, DumpCase{SIGSEGV, "SIGSEGV", false},
                                           DumpCase{SIGTERM, "SIGTERM", false}, DumpCase{SIGABRT, "SIGABRT", false},
                                           DumpCase{SIGTERM, "SIGTERM", true}),
                         [](const ::testing::TestParamInfo<DumpCase>& info) {
                             return std::string(info.param.name) + (info.param.viaPlainSignal ? "Plain" : "");
                         });

} // namespace
