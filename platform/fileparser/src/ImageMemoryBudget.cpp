/*
 * Puts the blocking budget into effect. Constructing a Share waits on the condition variable until
 * enough bytes are free, then takes them. Destroying the Share gives the bytes back and wakes
 * every waiter.
 */
#include "ImageMemoryBudget.h"

KxImageMemoryBudget::KxImageMemoryBudget(std::uint64_t bytes) : m_nBytes(bytes) {}

KxImageMemoryBudget& KxImageMemoryBudget::Conversions()
{
    // A function-local static is built once, and in a thread-safe way, on the first call.
    static KxImageMemoryBudget budget(kConversionBytes);
    return budget;
}

int KxImageMemoryBudget::Waiting() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nWaiting;
}

KxImageMemoryBudget::Share::Share(KxImageMemoryBudget& budget, std::uint64_t bytes) : m_Budget(budget)
{
    // A Share of zero bytes, or of more than the whole budget, returns at once holding nothing, so
    // it tests false and its destructor does nothing.
    if (bytes == 0 || bytes > budget.m_nBytes)
        return;
    std::unique_lock<std::mutex> lock(budget.m_Mutex);
    ++budget.m_nWaiting;
    budget.m_Freed.wait(lock, [&] { return budget.m_nBytes - budget.m_nTaken >= bytes; });
    --budget.m_nWaiting;
    budget.m_nTaken += bytes;
    m_nBytes = bytes;
}

KxImageMemoryBudget::Share::~Share()
{
    if (m_nBytes == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(m_Budget.m_Mutex);
        m_Budget.m_nTaken -= m_nBytes;
    }
    // notify_all is used because waiters need different amounts, so each must check again whether
    // its own share now fits.
    m_Budget.m_Freed.notify_all();
}
