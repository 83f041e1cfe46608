// See monitor_capture.h.
#include "monitor_capture.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>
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
    state_->chunkFrames = rate * fragmentMs / 1000;
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(state_->chunkFrames * 4);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    int code = 0;
    state_->stream = pa_simple_new(nullptr, "av_offset", PA_STREAM_RECORD, source.c_str(),
                                   "monitor", &spec, nullptr, &attr, &code);
    if (!state_->stream) {
        error = "cannot record " + source + ": " + pa_strerror(code);
        return false;
    }
    state_->running = true;
    reader_ = std::thread(&MonitorCapture::run, state_);
    return true;
}

void MonitorCapture::stop()
{
    state_->running = false;
    if (!reader_.joinable())
        return;
    bool done = false;
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        done = state_->ended.wait_for(lock, std::chrono::seconds(2), [this] { return state_->done; });
    }
    if (!done) {
        abandoned_ = true;
        reader_.detach();
        return;
    }
    reader_.join();
    pa_simple_free(state_->stream);
    state_->stream = nullptr;
}

void MonitorCapture::run(std::shared_ptr<State> state)
{
    std::vector<int16_t> chunk(static_cast<std::size_t>(state->chunkFrames) * 2);
    while (state->running) {
        int code = 0;
        if (pa_simple_read(state->stream, chunk.data(), chunk.size() * sizeof(int16_t), &code) < 0) {
            state->failed = true;
            break;
        }
        const double arrival = now();
        std::lock_guard<std::mutex> lock(state->mutex);
        for (int i = 0; i < state->chunkFrames; ++i) {
            const int m = std::max(std::abs(int{chunk[2 * i]}), std::abs(int{chunk[2 * i + 1]}));
            state->magnitude.push_back(static_cast<float>(m) / 32768.0f);
            state->wave.push_back(static_cast<float>(int{chunk[2 * i]} + int{chunk[2 * i + 1]}) / 65536.0f);
        }
        state->t0 = std::min(state->t0, arrival - static_cast<double>(state->magnitude.size()) / rate);
        state->arrivals.push_back(State::Arrival{arrival, state->magnitude.size()});
        ++state->chunks;
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    state->done = true;
    state->ended.notify_all();
}

MonitorCapture::Take MonitorCapture::take() const
{
    const State& st = *state_;
    std::lock_guard<std::mutex> lock(st.mutex);
    if (st.arrivals.empty())
        return Take{st.magnitude, st.wave, st.t0, 0.0};
    // A server that loses samples (pipewire-pulse on a loaded machine) makes the count run
    // behind the clock, and one t0 for the whole recording would date everything after a
    // loss too early. So each chunk is dated by the arrivals of the next second instead:
    // the earliest of (arrival - samples so far / rate) among them. A loss raises that
    // figure for good; the jitter of arrivals only ever raises it for a moment.
    constexpr double window = 1.0;
    const std::size_t n = st.arrivals.size();
    std::vector<double> dated(n);
    std::deque<std::size_t> least;  // indices of increasing offsets, ahead of i
    std::size_t next = 0;
    auto offset = [&](std::size_t j) {
        return st.arrivals[j].time - static_cast<double>(st.arrivals[j].frames) / rate;
    };
    for (std::size_t i = 0; i < n; ++i) {
        while (next < n && st.arrivals[next].time <= st.arrivals[i].time + window) {
            while (!least.empty() && offset(least.back()) >= offset(next))
                least.pop_back();
            least.push_back(next++);
        }
        while (least.front() < i)
            least.pop_front();
        dated[i] = offset(least.front());
    }
    // Laid out on one even timeline from the first chunk's date; what was lost is silence.
    Take out{{}, {}, dated[0], 0.0};
    std::size_t from = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t to = st.arrivals[i].frames;
        const double start = (dated[i] - out.t0) * rate + static_cast<double>(from);
        const auto at = static_cast<std::size_t>(std::max(0.0, std::round(start)));
        if (at > out.magnitude.size())
            out.lostSeconds += static_cast<double>(at - out.magnitude.size()) / rate;
        out.magnitude.resize(std::max(out.magnitude.size(), at + (to - from)), 0.0f);
        out.wave.resize(out.magnitude.size(), 0.0f);
        for (auto [in, laid] : {std::pair{&st.magnitude, &out.magnitude}, std::pair{&st.wave, &out.wave}})
            std::copy(in->begin() + static_cast<std::ptrdiff_t>(from), in->begin() + static_cast<std::ptrdiff_t>(to),
                      laid->begin() + static_cast<std::ptrdiff_t>(at));
        from = to;
    }
    return out;
}

float MonitorCapture::peak(double from, double to) const
{
    const State& st = *state_;
    std::lock_guard<std::mutex> lock(st.mutex);
    if (st.magnitude.empty())
        return 0.0f;
    const auto n = static_cast<double>(st.magnitude.size());
    const auto first = static_cast<size_t>(std::clamp(std::floor((from - st.t0) * rate), 0.0, n));
    const auto last = static_cast<size_t>(std::clamp(std::floor((to - st.t0) * rate), 0.0, n));
    float p = 0.0f;
    for (size_t i = first; i < last; ++i)
        p = std::max(p, st.magnitude[i]);
    return p;
}

double MonitorCapture::newest() const
{
    const State& st = *state_;
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.magnitude.empty() ? 0.0 : st.t0 + static_cast<double>(st.magnitude.size()) / rate;
}
