/*
 * Passes a clock line between threads as separate atomics under a counter; a reader keeps its copy
 * only if the counter was even and unchanged around it.
 */
#include "soundserver/SharedClock.h"

#include <chrono>

void SharedClock::publish(const ClockLine& line)
{
    // A sequence lock: odd while the fields change; readers retry across a change.
    const std::uint32_t s = sequence_.load(std::memory_order_relaxed);
    // A plain store, not an atomic increment: this relies on a single publishing thread.
    sequence_.store(s + 1, std::memory_order_relaxed);
    // Without this fence a reader could see a new field and still find the old count.
    std::atomic_thread_fence(std::memory_order_release);
    frame_.store(line.frame, std::memory_order_relaxed);
    stampNs_.store(line.stampNs, std::memory_order_relaxed);
    ratio_.store(line.ratio, std::memory_order_relaxed);
    advancing_.store(line.advancing, std::memory_order_relaxed);
    latency_.store(line.latency, std::memory_order_relaxed);
    sequence_.store(s + 2, std::memory_order_release);
}

ClockLine SharedClock::read() const
{
    ClockLine line;
    for (;;) {
        const std::uint32_t before = sequence_.load(std::memory_order_acquire);
        line.frame = frame_.load(std::memory_order_relaxed);
        line.stampNs = stampNs_.load(std::memory_order_relaxed);
        line.ratio = ratio_.load(std::memory_order_relaxed);
        line.advancing = advancing_.load(std::memory_order_relaxed);
        line.latency = latency_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // A read begun at 4 is retried if the count is now 5 or 6; one begun at 5 is retried as
        // odd.
        if (!(before & 1u) && sequence_.load(std::memory_order_relaxed) == before)
            return line;
    }
}

std::int64_t steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
