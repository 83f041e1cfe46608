// See monitor_capture.h.
#include "monitor_capture.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>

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
        ++chunks_;
    }
}

MonitorCapture::Take MonitorCapture::take() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return Take{magnitude_, t0_};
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
