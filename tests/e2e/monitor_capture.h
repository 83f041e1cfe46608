// Records a sink's monitor (by default the default sink's) with a short latency and dates every sample on the
// monotonic clock. Each chunk's newest sample was played no later than the chunk's
// arrival, so sample n was played at t0 + n / rate, t0 being the smallest
// (arrival - samples so far / rate) seen. Depends on libpulse-simple.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct pa_simple;

class MonitorCapture {
public:
    // PipeWire's graph rate: pipewire-pulse 0.3.65 hands a monitor recorded at 44.1 kHz
    // some 3-6 % fewer samples than real time on a loaded machine, which no dating by
    // sample count survives. PulseAudio resamples to it exactly.
    static constexpr int rate = 48000;

    ~MonitorCapture();
    // Opens the source (a monitor's name, or @DEFAULT_MONITOR@) in fragments of
    // fragmentMs and starts the reading thread; false with a reason otherwise.
    bool start(const std::string& source, int fragmentMs, std::string& error);
    void stop();

    // Largest magnitude of both channels per frame, and the play time of frame 0. Where
    // the arrivals say frames are missing (lost by the server, or the jitter of the
    // dating, a few ms in all), silence is laid in and counted.
    struct Take {
        std::vector<float> magnitude;
        double t0 = 0.0;
        double lostSeconds = 0.0;
    };
    Take take() const;
    // Peak magnitude of the frames played in [from, to); 0 before anything arrived.
    float peak(double from, double to) const;
    // Play time just after the newest frame that arrived.
    double newest() const;
    // Chunks that arrived, and whether the reading ended with an error.
    long chunks() const { return chunks_; }
    bool failed() const { return failed_; }

    static double now();

private:
    void run();

    pa_simple* stream_ = nullptr;
    int chunkFrames_ = rate / 100;
    std::thread reader_;
    std::atomic<bool> running_{false};
    std::atomic<bool> failed_{false};
    std::atomic<long> chunks_{0};
    mutable std::mutex mutex_;
    std::vector<float> magnitude_;
    // When each chunk arrived, and the frames read by then.
    struct Arrival {
        double time;
        std::size_t frames;
    };
    std::vector<Arrival> arrivals_;
    double t0_ = 1e300;
};
