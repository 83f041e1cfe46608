#include "soundserver/CaptureStream.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>

#include "soundserver/PlayClock.h"
#include "soundserver/StreamTeardown.h"

namespace {

constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t openDeadlineNs = 1500 * ms;
constexpr std::int64_t timingIntervalNs = 200 * ms;
constexpr std::int64_t answerLimitNs = 1000 * ms;
// 10 ms a fragment. The server runs the monitored output at no more latency than this,
// so a smaller one would wake the whole desktop's sound more often, for the 2-3 ms the
// picture would gain.
constexpr std::uint32_t fragmentFrames = 220;

}  // namespace

CaptureStream::CaptureStream(std::shared_ptr<CaptureLink> link) : link_(std::move(link)) {}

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

CaptureStream::Health CaptureStream::service(std::int64_t now, pa_context* context, const std::string& monitor,
                                             double sinkLatencyUsec, std::string* reason)
{
    if (!link_->wanted.load() || !context) {
        dropStream();
        return Health::fine;
    }
    // Until the stream's own timing says better.
    if (!ready_)
        sinkLatencyUsec_ = sinkLatencyUsec;
    if (stream_ && !monitor.empty() && monitor != monitor_)
        dropStream();  // the default output changed: follow it
    if (!stream_ && !monitor.empty())
        open(context, monitor, now);
    if (!stream_)
        return Health::fine;

    const pa_stream_state_t state = pa_stream_get_state(stream_);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        if (reason)
            *reason = pa_strerror(pa_context_errno(context));
        return Health::failed;
    }
    if (state != PA_STREAM_READY)
        return now - openedNs_ > openDeadlineNs ? Health::stalled : Health::fine;
    if (!ready_) {
        ready_ = true;
        startedSignal_ = true;
        timingSentNs_ = now;
    }
    if (timingRequest_) {
        if (now - timingSentNs_ > answerLimitNs)
            return Health::stalled;
    } else if (now - timingSentNs_ >= timingIntervalNs) {
        timingRequest_ = pa_stream_update_timing_info(
            stream_,
            [](pa_stream* stream, int success, void* self) {
                auto* capture = static_cast<CaptureStream*>(self);
                pa_operation_unref(capture->timingRequest_);
                capture->timingRequest_ = nullptr;
                const pa_timing_info* timing = success ? pa_stream_get_timing_info(stream) : nullptr;
                if (timing) {
                    // For a monitor, the time a sample still takes to be played on its sink.
                    capture->sourceLatencyUsec_ = static_cast<double>(timing->source_usec);
                    capture->sinkLatencyUsec_ = static_cast<double>(timing->sink_usec);
                }
            },
            this);
        timingSentNs_ = now;
    }
    return Health::fine;
}

void CaptureStream::open(pa_context* context, const std::string& monitor, std::int64_t now)
{
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(CaptureLink::sampleRate), 1};
    stream_ = pa_stream_new(context, "Prismoth listening", &spec, nullptr);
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
    // Our own music is not playing while we listen, so nothing of ours is heard back.
    pa_stream_connect_record(stream_, monitor.c_str(), &buffer,
                             static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE));
}

void CaptureStream::readAvailable()
{
    while (stream_ && pa_stream_readable_size(stream_) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream_, &data, &bytes) < 0)
            return;
        if (bytes == 0)
            return;
        if (data) {
            // The monitor has it as the sink plays it: heard after the sink's latency,
            // less the time it spent reaching us.
            const double delayUsec = sinkLatencyUsec_ - sourceLatencyUsec_;
            const std::int64_t heardNs = steadyNowNs() + static_cast<std::int64_t>(delayUsec * 1000.0);
            link_->deliver(static_cast<const float*>(data), bytes / sizeof(float), heardNs);
        }
        pa_stream_drop(stream_);
    }
}

void CaptureStream::dropStream()
{
    closeStream(stream_, timingRequest_);
    ready_ = false;
    monitor_.clear();
}
