#include "soundserver/CaptureStream.h"

#include <algorithm>
#include <array>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>

#include "soundserver/StreamTeardown.h"

namespace {

constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t openDeadlineNs = 1500 * ms;
constexpr std::int64_t timingIntervalNs = 50 * ms;
// A fragment is how much the server hands over at a time; asked with no latency
// adjustment, PulseAudio sends whatever its sink has mixed, as soon as it has, so there it
// only bounds a piece. PipeWire runs a record stream's node at the fragment's length and
// the whole graph at the shortest node's, rounded down to a power of two: 513 frames
// (23.3 ms) is the least that leaves the desktop's usual 1024-frame quantum alone at 48
// kHz and at 44.1 kHz. Each piece comes a cycle after the last, so the newest reading is on
// average some 17 ms old there, against none on PulseAudio. Where the output holds more
// than a fragment (most real ones) the picture loses nothing by it, each reading being
// shown when it is heard.
constexpr std::uint32_t fragmentFrames = 513;
constexpr std::int64_t firstPauseNs = 250 * ms;
constexpr std::int64_t longestPauseNs = 4000 * ms;

}  // namespace

CaptureStream::CaptureStream(std::shared_ptr<CaptureLink> link)
    : link_(std::move(link)), timing_(StreamTiming::Direction::capture, CaptureLink::sampleRate, timingIntervalNs, link_->clock), pauseNs_(firstPauseNs)
{
}

CaptureStream::~CaptureStream()
{
    dropStream();
}

bool CaptureStream::takeStarted()
{
    const bool started = startedSignal_;
    startedSignal_ = false;
    return started;
}

CaptureStream::Health CaptureStream::fault(Health health, std::int64_t now)
{
    dropStream();
    reopenAtNs_ = now + pauseNs_;
    pauseNs_ = std::min(2 * pauseNs_, longestPauseNs);
    return health;
}

CaptureStream::Health CaptureStream::service(std::int64_t now, pa_context* context, const std::string& monitor,
                                             std::string* reason)
{
    if (!link_->wanted.load() || !context) {
        dropStream();
        return Health::fine;
    }
    if (stream_ && !monitor.empty() && monitor != monitor_) {
        dropStream();  // the default output changed: follow it at once
        reopenAtNs_ = now;
    }
    if (!stream_ && !monitor.empty() && now >= reopenAtNs_) {
        open(context, monitor, now);
        if (!stream_) {
            if (reason)
                *reason = pa_strerror(pa_context_errno(context));
            return fault(Health::failed, now);
        }
    }
    if (!stream_)
        return Health::fine;

    const pa_stream_state_t state = pa_stream_get_state(stream_);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        // Its output went (unplugged), or the server refused it.
        if (reason)
            *reason = pa_strerror(pa_context_errno(context));
        return fault(Health::failed, now);
    }
    if (state != PA_STREAM_READY)
        return now - openedNs_ > openDeadlineNs ? fault(Health::stalled, now) : Health::fine;
    if (!ready_) {
        ready_ = true;
        startedSignal_ = true;
        timing_.begin(stream_, static_cast<double>(link_->samples.written()), now);
    }
    if (!timing_.service(now))
        return fault(Health::stalled, now);
    pauseNs_ = firstPauseNs;
    return Health::fine;
}

void CaptureStream::open(pa_context* context, const std::string& monitor, std::int64_t now)
{
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(CaptureLink::sampleRate), 1};
    // Named for what it is, as a mixer lists it among the recordings. No mark keeps it
    // from being taken for one of a microphone: PulseAudio has none, and the one PipeWire
    // gives its mixers' level meters, stream.monitor, brings pipewire-pulse 0.3.65 down
    // when a client sets it on a record stream (measured here).
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "prismoth");
    stream_ = pa_stream_new_with_proplist(context, "Listening to the desktop", &spec, nullptr, properties);
    pa_proplist_free(properties);
    monitor_ = monitor;
    openedNs_ = now;
    ready_ = false;
    if (!stream_)
        return;
    pa_stream_set_read_callback(
        stream_, [](pa_stream*, std::size_t, void* self) { static_cast<CaptureStream*>(self)->readAvailable(); },
        this);
    pa_buffer_attr buffer;
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = static_cast<std::uint32_t>(-1);
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = static_cast<std::uint32_t>(-1);
    // Left unset, a record stream delivers in chunks of about two seconds.
    buffer.fragsize = fragmentFrames * sizeof(float);
    // Never moved by the server: a monitor whose output goes would be moved to the
    // default source, which may be a microphone. Our own music is not playing while we
    // listen, so nothing of ours is heard back.
    if (pa_stream_connect_record(stream_, monitor.c_str(), &buffer, PA_STREAM_DONT_MOVE) < 0)
        dropStream();
}

void CaptureStream::deliver(const float* mono, std::uint64_t frames)
{
    const std::uint64_t taken = link_->samples.push(mono, frames);
    // The listener is away and the ring full: what does not fit is not counted, so the
    // clock's frames stay those of the ring.
    if (taken < frames)
        timing_.skip(static_cast<double>(frames - taken));
}

void CaptureStream::readAvailable()
{
    while (stream_ && pa_stream_readable_size(stream_) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream_, &data, &bytes) < 0 || bytes == 0)
            return;
        const std::uint64_t frames = bytes / sizeof(float);
        if (data) {
            deliver(static_cast<const float*>(data), frames);
        } else {
            // A hole in the stream: silence, so the frames keep their count.
            static const std::array<float, 1024> silence{};
            for (std::uint64_t done = 0; done < frames;) {
                const std::uint64_t n = std::min<std::uint64_t>(silence.size(), frames - done);
                deliver(silence.data(), n);
                done += n;
            }
        }
        pa_stream_drop(stream_);
    }
}

void CaptureStream::dropStream()
{
    timing_.end();
    closeStream(stream_);
    ready_ = false;
    monitor_.clear();
}
