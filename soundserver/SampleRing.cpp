/*
 * Queues frames by two running counts, written and consumed, that never go back; their difference
 * is the fill, and the remainder by the capacity gives a frame's slot.
 */
#include "soundserver/SampleRing.h"

#include <algorithm>

// At least one frame and one channel, so the remainder never divides by zero.
SampleRing::SampleRing(std::uint64_t capacityFrames, int channels)
    : capacity_(std::max<std::uint64_t>(1, capacityFrames)),
      channels_(std::max(1, channels)),
      samples_(capacity_ * channels_, 0.0f)
{
}

bool SampleRing::push(double left, double right)
{
    const float frame[2] = {static_cast<float>(left), static_cast<float>(right)};
    return push(frame, 1) == 1;
}

std::uint64_t SampleRing::push(const float* in, std::uint64_t frames)
{
    const std::uint64_t w = written_.load(std::memory_order_relaxed);
    // With capacity 4, written 6 and consumed 3, one more frame fits; the acquire ensures the
    // reader has copied a slot out before it is overwritten.
    const std::uint64_t count = std::min(frames, capacity_ - (w - consumed_.load(std::memory_order_acquire)));
    for (std::uint64_t i = 0; i < count; ++i)
        std::copy_n(in + i * channels_, channels_, &samples_[((w + i) % capacity_) * channels_]);
    written_.store(w + count, std::memory_order_release);
    return count;
}

std::uint64_t SampleRing::pop(float* out, std::uint64_t frames)
{
    const std::uint64_t from = consumed_.load(std::memory_order_relaxed);
    const std::uint64_t count = std::min(frames, written_.load(std::memory_order_acquire) - from);
    for (std::uint64_t i = 0; i < count; ++i)
        std::copy_n(&samples_[((from + i) % capacity_) * channels_], channels_, out + i * channels_);
    consumed_.store(from + count, std::memory_order_release);
    return count;
}

// A target behind the reader changes nothing; one past the written frames stops there.
void SampleRing::skipTo(std::uint64_t to)
{
    const std::uint64_t from = consumed_.load(std::memory_order_relaxed);
    const std::uint64_t end = std::min(to, written_.load(std::memory_order_acquire));
    if (end > from)
        consumed_.store(end, std::memory_order_release);
}
