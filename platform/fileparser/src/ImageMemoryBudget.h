// The memory a conversion's workers may give decoded image pixels, together.
// A tile names images of any size its header claims within the side cap; each
// worker decoding one at once would hold gigabytes. Every decode on a reading
// thread takes its share from one process-wide budget first and gives it back
// when its pixels are gone; an image whose share alone is past the budget is
// never decoded. A decode holds its share only while it runs and takes no
// second one, so a worker that waits holds nothing another waits for.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class KxImageMemoryBudget {
public:
    explicit KxImageMemoryBudget(std::uint64_t bytes);
    // The budget of every conversion's reading threads: with the largest
    // tiles on every worker (docs/osgb-reading.md), what keeps a conversion
    // within the README's 2 GB.
    static KxImageMemoryBudget& Conversions();
    static constexpr std::uint64_t kConversionBytes = std::uint64_t(768) << 20;

    std::uint64_t Bytes() const { return m_nBytes; }
    // The decodes waiting for their share now.
    int Waiting() const;

    // A share of the budget for the life of one decode.
    class Share {
    public:
        // Waits until `bytes` are free; none (false) at once when `bytes`
        // alone are more than the budget.
        Share(KxImageMemoryBudget& budget, std::uint64_t bytes);
        ~Share();
        explicit operator bool() const { return m_nBytes != 0; }
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

    private:
        KxImageMemoryBudget& m_Budget;
        std::uint64_t m_nBytes = 0;
    };

private:
    const std::uint64_t m_nBytes;
    std::uint64_t m_nTaken = 0;
    int m_nWaiting = 0;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Freed;
};
