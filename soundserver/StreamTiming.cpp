#include "soundserver/StreamTiming.h"

#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include <pulse/sample.h>
#include <pulse/stream.h>

StreamTiming::StreamTiming(Direction direction, double sampleRate, std::int64_t intervalNs, SharedClock& shared)
    : direction_(direction), rate_(sampleRate), intervalNs_(intervalNs), shared_(shared), clock_(sampleRate)
{
}

StreamTiming::~StreamTiming()
{
    end();
}

void StreamTiming::begin(pa_stream* stream, double firstFrame, std::int64_t now)
{
    end();
    stream_ = stream;
    firstFrame_ = firstFrame;
    clock_.reset();
    lastIndex_ = -1.0;
    latency_ = -1.0;
    lastProgressNs_ = now;
    // The first question goes out at the next turn.
    askedNs_ = now - intervalNs_;
}

void StreamTiming::end()
{
    if (request_) {
        pa_operation_cancel(request_);
        pa_operation_unref(request_);
        request_ = nullptr;
    }
    stream_ = nullptr;
}

bool StreamTiming::service(std::int64_t now)
{
    if (!stream_)
        return true;
    if (request_)
        return now - askedNs_ <= answerLimitNs;
    if (now - askedNs_ >= intervalNs_) {
        request_ = pa_stream_update_timing_info(
            stream_, [](pa_stream*, int success, void* self) { static_cast<StreamTiming*>(self)->answered(success != 0); },
            this);
        askedNs_ = now;
    }
    return true;
}

void StreamTiming::skip(double frames)
{
    firstFrame_ -= frames;
    clock_.shift(-frames);
    shared_.publish(clock_.line());
}

void StreamTiming::publish(const ClockLine& line)
{
    clock_.reset();
    shared_.publish(line);
}

double StreamTiming::heardIndex(const pa_timing_info& timing, bool playback, double frameBytes, double sampleRate)
{
    const double usToFrames = sampleRate * 1e-6;
    if (playback) {
        // What the server has read waits in the sink for sink_usec.
        return static_cast<double>(timing.read_index) / frameBytes - static_cast<double>(timing.sink_usec) * usToFrames;
    }
    // The source still holds source_usec not yet queued for us; for a monitor, what its
    // sink mixes now is heard sink_usec later. PipeWire's server says 0 for that sink:
    // what its monitor hands over is then taken as heard at once.
    return static_cast<double>(timing.write_index) / frameBytes +
           (static_cast<double>(timing.source_usec) - static_cast<double>(timing.sink_usec)) * usToFrames;
}

void StreamTiming::answered(bool success)
{
    if (request_) {
        pa_operation_unref(request_);
        request_ = nullptr;
    }
    if (!success || !stream_)
        return;
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (!timing)
        return;
    const bool playback = direction_ == Direction::playback;
    if (playback ? timing->read_index_corrupt : timing->write_index_corrupt)
        return;

    // The answer's moment is on the wall clock; moved onto the steady one, and kept
    // between the question and now should the two clocks disagree.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    timeval wall{};
    gettimeofday(&wall, nullptr);
    const std::int64_t age = (static_cast<std::int64_t>(wall.tv_sec) - timing->timestamp.tv_sec) * 1'000'000'000 +
                             (static_cast<std::int64_t>(wall.tv_usec) - timing->timestamp.tv_usec) * 1000;
    std::int64_t at = now - age;
    if (at > now || at < askedNs_)
        at = now;

    const double frameBytes = static_cast<double>(pa_frame_size(pa_stream_get_sample_spec(stream_)));
    const double index = static_cast<double>(playback ? timing->read_index : timing->write_index) / frameBytes;
    if (index > lastIndex_) {
        lastIndex_ = index;
        lastProgressNs_ = now;
    }
    // `playing` is told of playback streams only; a record stream runs once it is ready.
    clock_.observe(at, firstFrame_ + heardIndex(*timing, playback, frameBytes, rate_) - unreportedUsec_ * 1e-6 * rate_,
                   !playback || timing->playing != 0);
    // The sink's latency moves with its own steps too; it only sets how far ahead the
    // music is queued, so a slow average does.
    if (playback) {
        const double latency = (static_cast<double>(timing->sink_usec) + unreportedUsec_) * 1e-6 * rate_;
        latency_ = latency_ < 0.0 ? latency : latency_ + 0.05 * (latency - latency_);
    }
    ClockLine line = clock_.line();
    line.latency = std::max(0.0, latency_);
    shared_.publish(line);
}
