#include "soundserver/SampleRing.h"

#include <algorithm>

SampleRing::SampleRing(std::uint64_t capacityFrames)
    : capacity_(std::max<std::uint64_t>(1, capacityFrames)), samples_(capacity_ * 2, 0.0f)
{
}

bool SampleRing::push(double left, double right)
{
    const std::uint64_t w = written_.load(std::memory_order_relaxed);
    if (w - consumed_.load(std::memory_order_acquire) >= capacity_)
        return false;
    float* slot = &samples_[(w % capacity_) * 2];
    slot[0] = static_cast<float>(left);
    slot[1] = static_cast<float>(right);
    written_.store(w + 1, std::memory_order_release);
    return true;
}

std::uint64_t SampleRing::pop(float* out, std::uint64_t frames)
{
    const std::uint64_t from = consumed_.load(std::memory_order_relaxed);
    const std::uint64_t count = std::min(frames, written_.load(std::memory_order_acquire) - from);
    for (std::uint64_t i = 0; i < count; ++i) {
        const float* frame = &samples_[((from + i) % capacity_) * 2];
        out[i * 2] = frame[0];
        out[i * 2 + 1] = frame[1];
    }
    consumed_.store(from + count, std::memory_order_release);
    return count;
}

void SampleRing::skipTo(std::uint64_t to)
{
    const std::uint64_t from = consumed_.load(std::memory_order_relaxed);
    const std::uint64_t end = std::min(to, written_.load(std::memory_order_acquire));
    if (end > from)
        consumed_.store(end, std::memory_order_release);
}
