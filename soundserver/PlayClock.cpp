/*
 * Carries a play position from one publishing thread to reading threads through a sequence number
 * and atomic fields, and extrapolates that position to a chosen time.
 */
#include "soundserver/PlayClock.h"

#include <algorithm>
#include <chrono>

double PlayPoint::readAt(std::int64_t steadyNs, double sampleRate, double limit,
                         double maxAheadSeconds) const
{
    double at = frame;
    if (advancing && steadyNs > stampNs)
        at += std::min((steadyNs - stampNs) * 1e-9, maxAheadSeconds) * sampleRate;
    // The limit holds back only the extrapolation: with frame 1000 and limit 900 the result stays
    // 1000.
    return std::min(at, std::max(frame, limit));
}

void PlayClock::publish(const PlayPoint& point)
{
    // A sequence lock: odd while the fields change; readers retry across a change.
    const std::uint32_t s = sequence_.load(std::memory_order_relaxed);
    sequence_.store(s + 1, std::memory_order_relaxed);
    // Keeps the odd number ahead of the field writes: a reader that sees a new field then also
    // sees the number changed.
    std::atomic_thread_fence(std::memory_order_release);
    frame_.store(point.frame, std::memory_order_relaxed);
    latency_.store(point.latency, std::memory_order_relaxed);
    stampNs_.store(point.stampNs, std::memory_order_relaxed);
    advancing_.store(point.advancing, std::memory_order_relaxed);
    sequence_.store(s + 2, std::memory_order_release);
}

PlayPoint PlayClock::read() const
{
    PlayPoint point;
    for (;;) {
        const std::uint32_t before = sequence_.load(std::memory_order_acquire);
        point.frame = frame_.load(std::memory_order_relaxed);
        point.latency = latency_.load(std::memory_order_relaxed);
        point.stampNs = stampNs_.load(std::memory_order_relaxed);
        point.advancing = advancing_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // An odd number means a write was under way; 4 before and 6 after means one finished in
        // between, so the possibly mixed copy is discarded.
        if (!(before & 1u) && sequence_.load(std::memory_order_relaxed) == before)
            return point;
    }
}

std::int64_t steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
