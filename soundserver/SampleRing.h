// A queue of sample frames between two threads, one writer and one reader, so two
// counters suffice. The music, written on the drawing thread, is read by the sound
// server's thread (a stream, or the drain while there is none); what listening captures
// goes the other way.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

class SampleRing {
public:
    explicit SampleRing(std::uint64_t capacityFrames, int channels = 2);

    // Writer: one stereo frame; false, and nothing queued, when the ring is full.
    bool push(double left, double right);
    // Writer: up to `frames` interleaved frames, as many as there is room for; returns how
    // many.
    std::uint64_t push(const float* in, std::uint64_t frames);
    // Reader: up to `frames` frames as interleaved floats; returns how many.
    std::uint64_t pop(float* out, std::uint64_t frames);
    // Reader: lets frames go unplayed, up to the frame `to`.
    void skipTo(std::uint64_t to);

    std::uint64_t written() const { return written_.load(std::memory_order_acquire); }
    std::uint64_t consumed() const { return consumed_.load(std::memory_order_acquire); }
    std::uint64_t capacity() const { return capacity_; }

private:
    const std::uint64_t capacity_;
    const int channels_;
    std::vector<float> samples_;  // interleaved
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> consumed_{0};
};
