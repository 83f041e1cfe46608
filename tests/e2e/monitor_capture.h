// Records a sink's monitor (by default the default sink's) with a short latency and dates every sample on the
// monotonic clock. Each chunk's newest sample was played no later than the chunk's
// arrival, so sample n was played at t0 + n / rate, t0 being the smallest
// (arrival - samples so far / rate) seen. Depends on libpulse-simple.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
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
    // Ends the reading; a read still unanswered after two seconds is left behind, with
    // its stream, and what arrived until then stays.
    void stop();

    // Largest magnitude of both channels per frame, their mean (the sound itself, for
    // filtering), and the play time of frame 0. Where the arrivals say frames are missing
    // (lost by the server, or the jitter of the dating, a few ms in all), silence is laid
    // in and counted.
    struct Take {
        std::vector<float> magnitude;
        std::vector<float> wave;
        double t0 = 0.0;
        double lostSeconds = 0.0;
    };
    Take take() const;
    // Peak magnitude of the frames played in [from, to); 0 before anything arrived.
    float peak(double from, double to) const;
    // Play time just after the newest frame that arrived.
    double newest() const;
    // Chunks that arrived, and whether the reading ended with an error.
    long chunks() const { return state_->chunks; }
    bool failed() const { return state_->failed; }
    // Whether stop() gave up on a read the server never answered.
    bool abandoned() const { return abandoned_; }

    static double now();

private:
    // What the reading thread shares with the caller. The thread holds it too, so that a
    // read that never returns (a server that stops answering) can be left behind by
    // stop() without reaching freed memory.
    struct State {
        pa_simple* stream = nullptr;
        int chunkFrames = rate / 100;
        std::atomic<bool> running{false};
        std::atomic<bool> failed{false};
        std::atomic<long> chunks{0};
        mutable std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::vector<float> magnitude;
        std::vector<float> wave;
        // When each chunk arrived, and the frames read by then.
        struct Arrival {
            double time;
            std::size_t frames;
        };
        std::vector<Arrival> arrivals;
        double t0 = 1e300;
    };
    static void run(std::shared_ptr<State> state);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread reader_;
    bool abandoned_ = false;
};
