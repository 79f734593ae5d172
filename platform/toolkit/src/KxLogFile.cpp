// KxLogFile: records appended under a lock; the crash handler's file is
// opened ahead of time, since a handler may only write.
#include <toolkit/KxLogFile.h>

#include <stream/KxFile.h>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// The log file opened for Dump; -1 until InstallCrashHandler has run.
std::atomic<int> gCrashFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "Dump reads the descriptor from a signal handler");

const int CrashSignals[] = {SIGINT, SIGILL, SIGFPE, SIGSEGV, SIGTERM, SIGABRT};

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return home;
    passwd entry;
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

std::string LogFolder()
{
    // A relative XDG_STATE_HOME is invalid and is ignored.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        return std::string(state) + "/dravelin-velmor/";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/state/dravelin-velmor/";
}

int OpenLog()
{
    const std::string folder = LogFolder();
    if (folder.empty() || !KxFile::MkDirEx(folder.c_str()))
        return -1;
    return open((folder + "velmor.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Appends the decimal digits of value to out; plain arithmetic, usable in
// the signal handler.
char* PutNumber(char* out, long long value, int minDigits)
{
    char digits[24];
    int count = 0;
    const bool negative = value < 0;
    unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value) : value;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0 || count < minDigits);
    if (negative)
        *out++ = '-';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

char* PutText(char* out, const char* text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

// "YYYY-MM-DDTHH:MM:SSZ" from the clock, by the civil-from-days formula
// instead of gmtime, which a signal handler must not call.
char* PutUtcTime(char* out)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long seconds = now.tv_sec;
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    out = PutNumber(out, year, 4);
    *out++ = '-';
    out = PutNumber(out, month, 2);
    *out++ = '-';
    out = PutNumber(out, day, 2);
    *out++ = 'T';
    out = PutNumber(out, rest / 3600, 2);
    *out++ = ':';
    out = PutNumber(out, rest % 3600 / 60, 2);
    *out++ = ':';
    out = PutNumber(out, rest % 60, 2);
    *out++ = 'Z';
    return out;
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGSEGV: return "SIGSEGV";
    case SIGTERM: return "SIGTERM";
    case SIGABRT: return "SIGABRT";
    default: return "other";
    }
}

void AppendEscaped(std::string& line, const std::string& text)
{
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            line += escaped;
        } else {
            line += c;
        }
    }
}

} // namespace

KxLogFile& KxLogFile::GetInstance()
{
    static KxLogFile instance;
    return instance;
}

NerqUnicodeString KxLogFile::GetLogPath()
{
    const std::string folder = LogFolder();
    NerqUnicodeString path;
    if (!folder.empty())
        path.FromStd(folder + "velmor.log");
    return path;
}

bool KxLogFile::RecordLog(int level, int code, const NerqUnicodeString& message, const NerqUnicodeString& source,
                          int line)
{
    char time[32];
    *PutUtcTime(time) = '\0';
    std::string text = std::string(time) + " level " + std::to_string(level) + " code " + std::to_string(code) + " at ";
    AppendEscaped(text, source.ToStd());
    text += ":" + std::to_string(line) + ": ";
    AppendEscaped(text, message.ToStd());
    text += '\n';

    // One write per record on an O_APPEND file: records of several threads,
    // or of several processes, never interleave within a line.
    std::lock_guard<std::mutex> lock(m_mutex);
    const int fd = OpenLog();
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, text.data(), text.size());
    return close(fd) == 0 && written;
}

bool KxLogFile::InstallCrashHandler()
{
    const int fd = OpenLog();
    const int old = gCrashFd.exchange(fd);
    if (old >= 0)
        close(old);

    bool installed = true;
    for (const int signal : CrashSignals) {
        struct sigaction action {};
        action.sa_handler = &KxLogFile::Dump;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        installed = sigaction(signal, &action, nullptr) == 0 && installed;
    }
    return installed;
}

void KxLogFile::Dump(int signal)
{
    const int savedErrno = errno;
    char line[128];
    char* out = PutUtcTime(line);
    out = PutText(out, " crash: signal ");
    out = PutNumber(out, signal, 1);
    out = PutText(out, " (");
    out = PutText(out, SignalName(signal));
    out = PutText(out, ")\n");
    const std::size_t size = static_cast<std::size_t>(out - line);

    const int fd = gCrashFd.load();
    if (fd >= 0)
        WriteAll(fd, line, size);
    WriteAll(STDERR_FILENO, line, size);

    // Back to the default action whichever way this handler was installed,
    // then raise again: the signal is blocked while we run, so it ends the
    // process as soon as we return (at once when called outside a handler).
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
    errno = savedErrno;
}
