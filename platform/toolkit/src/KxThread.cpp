// KxThread on std::thread.
#include <toolkit/KxThread.h>

#include <toolkit/KxLogFile.h>

#include <exception>
#include <system_error>

KxThread::~KxThread()
{
    wait();
}

bool KxThread::start(int /*priority*/)
{
    if (running())
        return false;
    wait();  // a finished earlier run still needs its join
    // Set before the thread exists, so that a poll right after start()
    // cannot see a worker that has not begun as one that has ended.
    m_running.store(true, std::memory_order_release);
    try {
        m_thread = std::thread(&KxThread::Body, this);
    } catch (const std::system_error&) {
        m_running.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

void KxThread::wait()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void KxThread::Body()
{
    try {
        m_exitCode = run();
    } catch (const std::exception& error) {
        m_exitCode = -1;
        KxLogFile::GetInstance().RecordLog(400, -1, NerqUnicodeString("worker thread stopped: ") + error.what(),
                                           "KxThread", __LINE__);
    } catch (...) {
        m_exitCode = -1;
        KxLogFile::GetInstance().RecordLog(400, -1, "worker thread stopped by an unknown exception", "KxThread",
                                           __LINE__);
    }
    m_running.store(false, std::memory_order_release);
}
