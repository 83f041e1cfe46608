#include "soundserver/PlaybackStream.h"

#include <algorithm>
#include <cmath>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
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
// Sound waiting in the server and none of it read this long: it stopped taking sound.
// An idle null sink wakes only after about 1.5 s, hence the margin.
constexpr std::int64_t readLimitNs = 4000 * ms;
// After a fault the stream waits this long before it opens again, doubling up to the
// longest while faults follow each other.
constexpr std::int64_t firstPauseNs = 250 * ms;
constexpr std::int64_t longestPauseNs = 4000 * ms;

}  // namespace

PlaybackStream::PlaybackStream(std::shared_ptr<PlaybackLink> link)
    : link_(std::move(link)), timing_(StreamTiming::Direction::playback, link_->sampleRate, timingIntervalNs, link_->clock), pauseNs_(firstPauseNs)
{
}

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

PlaybackStream::Health PlaybackStream::fault(Health health, std::int64_t now)
{
    dropStream();
    reopenAtNs_ = now + pauseNs_;
    pauseNs_ = std::min(2 * pauseNs_, longestPauseNs);
    if (begun_)
        drain(now);
    return health;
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
    if (!stream_ && context && !link_->silenced.load() && now >= reopenAtNs_) {
        open(context, now);
        if (!stream_ || pa_stream_get_state(stream_) == PA_STREAM_FAILED) {
            // Refused at once: said as it is, not waited out as a stall.
            if (reason)
                *reason = pa_strerror(pa_context_errno(context));
            return fault(Health::failed, now);
        }
    }

    if (stream_) {
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
            if (reason)
                *reason = pa_strerror(pa_context_errno(context));
            return fault(Health::failed, now);
        }
        if (state != PA_STREAM_READY) {
            if (now - openedNs_ > openDeadlineNs)
                return fault(Health::stalled, now);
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
            timing_.begin(stream_, static_cast<double>(offset_), now);
            link_->streaming = true;
        }
        pump();
        if (!timing_.service(now))
            return fault(Health::stalled, now);
        // Only a full buffer is sure to be played: less may wait for more by design.
        const bool waiting =
            static_cast<double>(streamWritten_) - std::max(0.0, timing_.lastIndex()) >= serverBufferFrames;
        if (waiting && now - timing_.lastProgressNs() > readLimitNs)
            return fault(Health::stalled, now);
        pauseNs_ = firstPauseNs;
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
    // What a mixer shows of us: music, under our icon.
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "prismoth");
    stream_ = pa_stream_new_with_proplist(context, "Prismoth", &spec, nullptr, properties);
    pa_proplist_free(properties);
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
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
        dropStream();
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
    timing_.publish(ClockLine{drainFrame_, now, 1.0, true});
}

void PlaybackStream::dropStream()
{
    timing_.end();
    closeStream(stream_);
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
