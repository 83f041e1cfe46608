// See monitor_capture.h.
#include "monitor_capture.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <deque>

MonitorCapture::~MonitorCapture()
{
    stop();
}

double MonitorCapture::now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool MonitorCapture::start(const std::string& source, int fragmentMs, std::string& error)
{
    const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<uint32_t>(rate), 2};
    // A small fragment makes the server hand over that often, and makes the null sink
    // render only that far ahead, so arrival is close to play time.
    chunkFrames_ = rate * fragmentMs / 1000;
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(chunkFrames_ * 4);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    int code = 0;
    stream_ = pa_simple_new(nullptr, "av_offset", PA_STREAM_RECORD, source.c_str(),
                            "monitor", &spec, nullptr, &attr, &code);
    if (!stream_) {
        error = "cannot record " + source + ": " + pa_strerror(code);
        return false;
    }
    running_ = true;
    reader_ = std::thread(&MonitorCapture::run, this);
    return true;
}

void MonitorCapture::stop()
{
    running_ = false;
    if (reader_.joinable())
        reader_.join();
    if (stream_) {
        pa_simple_free(stream_);
        stream_ = nullptr;
    }
}

void MonitorCapture::run()
{
    std::vector<int16_t> chunk(static_cast<std::size_t>(chunkFrames_) * 2);
    while (running_) {
        int code = 0;
        if (pa_simple_read(stream_, chunk.data(), chunk.size() * sizeof(int16_t), &code) < 0) {
            failed_ = true;
            return;
        }
        const double arrival = now();
        std::lock_guard<std::mutex> lock(mutex_);
        for (int i = 0; i < chunkFrames_; ++i) {
            const int m = std::max(std::abs(int{chunk[2 * i]}), std::abs(int{chunk[2 * i + 1]}));
            magnitude_.push_back(static_cast<float>(m) / 32768.0f);
        }
        t0_ = std::min(t0_, arrival - static_cast<double>(magnitude_.size()) / rate);
        arrivals_.push_back(Arrival{arrival, magnitude_.size()});
        ++chunks_;
    }
}

MonitorCapture::Take MonitorCapture::take() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (arrivals_.empty())
        return Take{magnitude_, t0_, 0.0};
    // A server that loses samples (pipewire-pulse on a loaded machine) makes the count run
    // behind the clock, and one t0 for the whole recording would date everything after a
    // loss too early. So each chunk is dated by the arrivals of the next second instead:
    // the earliest of (arrival - samples so far / rate) among them. A loss raises that
    // figure for good; the jitter of arrivals only ever raises it for a moment.
    constexpr double window = 1.0;
    const std::size_t n = arrivals_.size();
    std::vector<double> dated(n);
    std::deque<std::size_t> least;  // indices of increasing offsets, ahead of i
    std::size_t next = 0;
    auto offset = [&](std::size_t j) {
        return arrivals_[j].time - static_cast<double>(arrivals_[j].frames) / rate;
    };
    for (std::size_t i = 0; i < n; ++i) {
        while (next < n && arrivals_[next].time <= arrivals_[i].time + window) {
            while (!least.empty() && offset(least.back()) >= offset(next))
                least.pop_back();
            least.push_back(next++);
        }
        while (least.front() < i)
            least.pop_front();
        dated[i] = offset(least.front());
    }
    // Laid out on one even timeline from the first chunk's date; what was lost is silence.
    Take out{{}, dated[0], 0.0};
    std::size_t from = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t to = arrivals_[i].frames;
        const double start = (dated[i] - out.t0) * rate + static_cast<double>(from);
        const auto at = static_cast<std::size_t>(std::max(0.0, std::round(start)));
        if (at > out.magnitude.size())
            out.lostSeconds += static_cast<double>(at - out.magnitude.size()) / rate;
        out.magnitude.resize(std::max(out.magnitude.size(), at + (to - from)), 0.0f);
        std::copy(magnitude_.begin() + static_cast<std::ptrdiff_t>(from),
                  magnitude_.begin() + static_cast<std::ptrdiff_t>(to),
                  out.magnitude.begin() + static_cast<std::ptrdiff_t>(at));
        from = to;
    }
    return out;
}

float MonitorCapture::peak(double from, double to) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (magnitude_.empty())
        return 0.0f;
    const auto n = static_cast<double>(magnitude_.size());
    const auto first = static_cast<size_t>(std::clamp(std::floor((from - t0_) * rate), 0.0, n));
    const auto last = static_cast<size_t>(std::clamp(std::floor((to - t0_) * rate), 0.0, n));
    float p = 0.0f;
    for (size_t i = first; i < last; ++i)
        p = std::max(p, magnitude_[i]);
    return p;
}

double MonitorCapture::newest() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return magnitude_.empty() ? 0.0 : t0_ + static_cast<double>(magnitude_.size()) / rate;
}
