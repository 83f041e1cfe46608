#include "soundserver/PlaybackStream.h"

#include <algorithm>
#include <cmath>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>

#include "soundserver/StreamTeardown.h"

namespace {

constexpr std::size_t frameBytes = 2 * sizeof(float);
// The server's own buffer: short, because our ring holds the lead. Left unset it is
// about two seconds.
constexpr std::uint32_t serverBufferFrames = 2048;
constexpr std::uint32_t requestFrames = 256;
constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t openDeadlineNs = 1500 * ms;
constexpr std::int64_t timingIntervalNs = 20 * ms;
// No answer to a timing question this long: the server is frozen.
constexpr std::int64_t answerLimitNs = 1000 * ms;
// Sound waiting in the server and none of it read this long: it stopped taking sound.
// An idle null sink wakes only after about 1.5 s, hence the margin.
constexpr std::int64_t readLimitNs = 4000 * ms;

}  // namespace

PlaybackStream::PlaybackStream(std::shared_ptr<PlaybackLink> link) : link_(std::move(link)) {}

PlaybackStream::~PlaybackStream()
{
    dropStream();
}

bool PlaybackStream::wantsServer() const
{
    return link_->wanted.load() && !link_->silenced.load();
}

bool PlaybackStream::finished() const
{
    return !link_->wanted.load() && !stream_;
}

bool PlaybackStream::takeStarted()
{
    const bool started = startedSignal_;
    startedSignal_ = false;
    return started;
}

PlaybackStream::Health PlaybackStream::service(std::int64_t now, pa_context* context, bool serverPending,
                                               std::string* reason)
{
    if (!link_->wanted.load()) {
        dropStream();
        return Health::fine;
    }
    if (!link_->started.load())
        return Health::fine;
    if (stream_ && (link_->silenced.load() || !context))
        dropStream();
    if (!stream_ && context && !link_->silenced.load())
        open(context, now);

    if (stream_) {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
            if (reason)
                *reason = pa_strerror(pa_context_errno(context));
            return Health::failed;
        }
        if (state != PA_STREAM_READY) {
            if (now - openedNs_ > openDeadlineNs)
                return Health::stalled;
            // A fresh playback waits for its stream rather than drain its pre-roll.
            if (begun_)
                drain(now);
            return Health::fine;
        }
        if (!ready_) {
            ready_ = true;
            begun_ = true;
            startedSignal_ = true;
            draining_ = false;
            offset_ = link_->ring.consumed();
            streamWritten_ = 0;
            lastRead_ = -1.0;
            lastProgressNs_ = now;
            timingSentNs_ = now;
            link_->streaming = true;
        }
        pump();
        if (timingRequest_) {
            if (now - timingSentNs_ > answerLimitNs)
                return Health::stalled;
        } else if (now - timingSentNs_ >= timingIntervalNs) {
            timingRequest_ = pa_stream_update_timing_info(
                stream_, [](pa_stream*, int success, void* self) {
                    static_cast<PlaybackStream*>(self)->timingArrived(success != 0);
                },
                this);
            timingSentNs_ = now;
        }
        // Only a full buffer is sure to be played: less may wait for more by design.
        const bool waiting =
            static_cast<double>(streamWritten_) - std::max(0.0, lastRead_) >= serverBufferFrames;
        if (waiting && now - lastProgressNs_ > readLimitNs)
            return Health::stalled;
        return Health::fine;
    }
    if (begun_ || !serverPending) {
        begun_ = true;
        drain(now);
    }
    return Health::fine;
}

void PlaybackStream::open(pa_context* context, std::int64_t now)
{
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(link_->sampleRate), 2};
    stream_ = pa_stream_new(context, "Prismoth", &spec, nullptr);
    openedNs_ = now;
    ready_ = false;
    if (!stream_)
        return;
    pa_stream_set_write_callback(
        stream_, [](pa_stream*, std::size_t, void* self) { static_cast<PlaybackStream*>(self)->pump(); }, this);
    pa_stream_set_underflow_callback(
        stream_, [](pa_stream*, void* self) { ++static_cast<PlaybackStream*>(self)->link_->underruns; }, this);
    pa_buffer_attr buffer;
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = serverBufferFrames * frameBytes;
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = requestFrames * frameBytes;
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    // No sink named: the server moves the stream when the default output changes.
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
        // Seen as a failed stream at once by the caller.
        return;
    }
}

void PlaybackStream::pump()
{
    if (!stream_ || !ready_)
        return;
    const std::size_t writable = pa_stream_writable_size(stream_);
    if (writable == static_cast<std::size_t>(-1))
        return;
    std::uint64_t frames =
        std::min<std::uint64_t>(writable / frameBytes, link_->ring.written() - link_->ring.consumed());
    while (frames > 0) {
        void* data = nullptr;
        std::size_t bytes = frames * frameBytes;
        if (pa_stream_begin_write(stream_, &data, &bytes) < 0 || !data || bytes < frameBytes)
            return;
        const std::uint64_t taken =
            link_->ring.pop(static_cast<float*>(data), std::min<std::uint64_t>(bytes / frameBytes, frames));
        if (taken == 0) {
            pa_stream_cancel_write(stream_);
            return;
        }
        if (pa_stream_write(stream_, data, taken * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        streamWritten_ += taken;
        frames -= taken;
    }
}

void PlaybackStream::timingArrived(bool success)
{
    if (timingRequest_) {
        pa_operation_unref(timingRequest_);
        timingRequest_ = nullptr;
    }
    if (!success || !stream_)
        return;
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (!timing || timing->read_index_corrupt)
        return;
    const std::int64_t now = steadyNowNs();
    const double read = static_cast<double>(timing->read_index) / frameBytes;
    if (read > lastRead_) {
        lastRead_ = read;
        lastProgressNs_ = now;
    }
    PlayPoint point;
    point.frame = static_cast<double>(offset_) + read;
    // What the sink holds is still to be heard; so is the way there.
    point.latency = (static_cast<double>(timing->sink_usec) + static_cast<double>(timing->transport_usec)) *
                    1e-6 * link_->sampleRate;
    point.stampNs = now;
    point.advancing = timing->playing != 0;
    link_->clock.publish(point);
}

void PlaybackStream::drain(std::int64_t now)
{
    SampleRing& ring = link_->ring;
    if (!draining_) {
        draining_ = true;
        drainFrame_ = static_cast<double>(ring.consumed());
        drainNs_ = now;
    }
    drainFrame_ += (now - drainNs_) * 1e-9 * link_->sampleRate;
    drainNs_ = now;
    // A queue that ran dry stays empty: the lost time is not made up.
    drainFrame_ = std::min(drainFrame_, static_cast<double>(ring.written()));
    ring.skipTo(static_cast<std::uint64_t>(drainFrame_));
    PlayPoint point;
    point.frame = drainFrame_;
    point.stampNs = now;
    point.advancing = true;
    link_->clock.publish(point);
}

void PlaybackStream::dropStream()
{
    closeStream(stream_, timingRequest_);
    ready_ = false;
    draining_ = false;
    link_->streaming = false;
}

void PlaybackStream::followDefault(pa_context* context, const std::string& sink)
{
    if (!stream_ || !ready_ || !context || sink.empty())
        return;
    const char* current = pa_stream_get_device_name(stream_);
    if (current && sink == current)
        return;
    if (pa_operation* op = pa_context_move_sink_input_by_name(context, pa_stream_get_index(stream_),
                                                              sink.c_str(), nullptr, nullptr))
        pa_operation_unref(op);
}
