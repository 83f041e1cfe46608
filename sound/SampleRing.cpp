/*
 * Copies the queued frames out first and claims them afterwards with a compare-exchange on the
 * consumed count, so a caller whose position was moved meanwhile copies again from the new one.
 */
#include "sound/SampleRing.h"

#include <algorithm>
#include <cstring>

bool SampleRing::take(double* out, std::uint64_t frames)
{
    std::uint64_t from = consumed.load(std::memory_order_acquire);
    std::uint64_t count = 0;
    for (;;) {
        const std::uint64_t queued = written.load(std::memory_order_acquire) - from;
        count = std::min(queued, frames);
        for (std::uint64_t i = 0; i < count; ++i) {
            const double* frame = &samples[((from + i) % capacity) * 2];
            out[i * 2] = frame[0];
            out[i * 2 + 1] = frame[1];
        }
        // The clock may have moved the position on in the meantime: take again from there.
        if (consumed.compare_exchange_weak(from, from + count, std::memory_order_acq_rel))
            break;
    }
    // With 1024 frames asked for and 1000 queued, the last 24 frames (48 doubles) become silence
    // and the result is false.
    std::memset(out + count * 2, 0, sizeof(double) * (frames - count) * 2);
    return count == frames;
}
