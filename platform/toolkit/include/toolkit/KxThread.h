// Base class of the conversion workers: a subclass puts its work in run,
// the converter starts it and polls running() until it is false.
//
// running() is true from the moment start() returns until run has
// returned, and everything run wrote is visible to a thread that has seen
// running() turn false. The destructor waits for run to end, but by then
// the subclass's part of the object is already gone: a subclass whose run
// uses its own members must call wait() first thing in its destructor (or
// be deleted only after running() turned false, as the converters do). A
// worker never deletes itself from run.
#pragma once

#include <atomic>
#include <thread>

class KxThread {
public:
    KxThread() = default;
    // The thread body, run on the new thread; its result is kept as the
    // exit code. An exception that escapes it is recorded in the log and
    // ends the body, not the process.
    virtual int run() = 0;
    virtual ~KxThread();

    KxThread(const KxThread&) = delete;
    KxThread& operator=(const KxThread&) = delete;

    // Runs run on a new thread. priority is accepted for the callers' sake
    // and ignored: workers run at the normal priority. false when the body
    // is still running from an earlier start, or no thread could be made.
    bool start(int priority = 0);
    bool running() const { return m_running.load(std::memory_order_acquire); }
    // Blocks until the body has returned; does nothing from the body itself.
    void wait();
    // What the last finished run returned (-1 when it threw).
    int exitCode() const { return m_exitCode; }

private:
    void Body();

    std::thread m_thread;
    std::atomic<bool> m_running{false};
    int m_exitCode = 0;
};
