// The queue between the music, written on the drawing thread, and the sound server's
// thread, its only reader: it feeds a stream from it, or lets it drain on the steady
// clock while there is none. One writer and one reader, so two counters suffice.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

class SampleRing {
public:
    explicit SampleRing(std::uint64_t capacityFrames);

    // Writer: one stereo frame; false, and nothing queued, when the ring is full.
    bool push(double left, double right);
    // Reader: up to `frames` frames as interleaved floats; returns how many.
    std::uint64_t pop(float* out, std::uint64_t frames);
    // Reader: lets frames go unplayed, up to the frame `to`.
    void skipTo(std::uint64_t to);

    std::uint64_t written() const { return written_.load(std::memory_order_acquire); }
    std::uint64_t consumed() const { return consumed_.load(std::memory_order_acquire); }
    std::uint64_t capacity() const { return capacity_; }

private:
    const std::uint64_t capacity_;
    std::vector<float> samples_;  // interleaved stereo
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> consumed_{0};
};
