// The supervisor thread, the silent clock and the drawing thread's view of the queue.
#include "sound/RtAudioOutput.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "sound/OutputLead.h"
#include "sound/RtAudioStream.h"
#include "sound/SoundDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

enum Mode { connecting, streaming, clocked };

// How long the first connection may take before the music goes on without it.
constexpr auto connectGrace = std::chrono::milliseconds(1500);
// A stream that asks for nothing this long is stuck (a frozen server). Until the
// server has asked for more than its first fill, it may take longer: an idle null sink
// wakes only after its long idle period.
constexpr auto stallLimit = std::chrono::milliseconds(1000);
constexpr auto startLimit = std::chrono::milliseconds(4000);
constexpr auto retryInterval = std::chrono::seconds(2);
constexpr auto watchInterval = std::chrono::milliseconds(50);
// How slowly the frame clock leans towards the server's takes.
constexpr double clockFollowSeconds = 1.0;

void sayNoOutput(const std::string& reason)
{
    std::cerr << "Prismoth: no audio output could be opened (" << reason
              << "); running silently." << std::endl;
}

void sayLost(const std::string& reason)
{
    std::cerr << "Prismoth: the audio output failed (" << reason
              << "); the music goes on silently." << std::endl;
}

void sayBack()
{
    std::cerr << "Prismoth: the audio output is back; the music plays on." << std::endl;
}

}  // namespace

struct RtAudioOutput::Link {
    std::shared_ptr<SampleRing> ring;
    double sampleRate = 22050.0;
    std::atomic<int> mode{connecting};
    // The stream asks for buffers steadily, past its first fill.
    std::atomic<bool> flowing{false};
    std::atomic<bool> quit{false};
    // A line said the sound is lost, and none yet that it is back.
    std::atomic<bool> lossSaid{false};
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;  // the supervisor has finished; under mutex
};

namespace {

// Runs on its own thread: every call that can block on the server is made here.
void supervise(std::shared_ptr<RtAudioOutput::Link> link)
{
    std::unique_ptr<RtAudioStream> stream;
    int nextId = 1;
    std::uint64_t takesAtOpen = 0;
    Clock::time_point nextAttempt = Clock::now();
    while (!link->quit.load()) {
        const Clock::time_point now = Clock::now();
        if (!stream && now >= nextAttempt) {
            std::string error;
            takesAtOpen = link->ring->takes.load();
            link->flowing = false;
            stream = RtAudioStream::open(link->ring, nextId++, link->sampleRate, &error);
            if (link->quit.load())
                break;
            if (stream) {
                link->mode = streaming;
                if (link->lossSaid.exchange(false))
                    sayBack();
            } else {
                int expected = connecting;
                link->mode.compare_exchange_strong(expected, clocked);
                if (!link->lossSaid.exchange(true))
                    sayNoOutput(error);
                nextAttempt = Clock::now() + retryInterval;
            }
        } else if (stream) {
            const auto sinceTake = std::chrono::nanoseconds(SampleRing::nowNs() - link->ring->lastTakeNs.load());
            const bool flowing = link->ring->takes.load() - takesAtOpen > RtAudioStream::numberOfBuffers + 1;
            link->flowing = flowing;
            if (stream->failed() || sinceTake > (flowing ? stallLimit : startLimit)) {
                const std::string reason =
                    stream->failed() ? stream->errorText() : "the sound server stopped taking sound";
                int self = stream->id();
                link->ring->player.compare_exchange_strong(self, 0);
                link->flowing = false;
                link->mode = clocked;
                if (!link->lossSaid.exchange(true))
                    sayLost(reason.empty() ? "stream error" : reason);
                RtAudioStream::abandon(std::move(stream));
                nextAttempt = Clock::now() + retryInterval;
            }
        }
        std::unique_lock<std::mutex> lock(link->mutex);
        link->wake.wait_for(lock, watchInterval, [&] { return link->quit.load(); });
    }
    // Closing a healthy stream is quick; the owner waits for it only briefly.
    stream.reset();
    std::lock_guard<std::mutex> lock(link->mutex);
    link->done = true;
    link->wake.notify_all();
}

}  // namespace

RtAudioOutput::RtAudioOutput(double sampleRate)
    : PacedOutput(outputLeadPacer(sampleRate, blockFrames), outputMaxWaitSeconds),
      link_(std::make_shared<Link>())
{
    link_->ring = std::make_shared<SampleRing>(capacityFrames);
    link_->sampleRate = sampleRate;
}

RtAudioOutput::~RtAudioOutput()
{
    if (!supervising_)
        return;
    const bool wasPlaying = link_->mode.load() == streaming;
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock(link_->mutex);
        link_->quit = true;
        link_->wake.notify_all();
        // A healthy stream closes in a moment; a supervisor caught in a stuck server is
        // not waited for, it finishes, or not, on its own.
        finished = link_->wake.wait_for(lock, std::chrono::milliseconds(wasPlaying ? 500 : 100),
                                        [&] { return link_->done; });
    }
    if (finished)
        supervisor_.join();
    else
        supervisor_.detach();
}

void RtAudioOutput::startSupervisor()
{
    supervising_ = true;
    supervisorStart_ = Clock::now();
    supervisor_ = std::thread(supervise, link_);
}

void RtAudioOutput::tickFrame(const double frame[2])
{
    SampleRing& ring = *link_->ring;
    const std::uint64_t written = ring.written.load(std::memory_order_relaxed);
    if (written - ring.consumed.load(std::memory_order_acquire) >= ring.capacity) {
        ++overflows_;
        return;
    }
    double* slot = &ring.samples[(written % ring.capacity) * 2];
    slot[0] = frame[0];
    slot[1] = frame[1];
    ring.written.store(written + 1, std::memory_order_release);
}

double RtAudioOutput::queuedFrames()
{
    // The first stream is sought once the pre-roll is queued, so it starts with sound.
    if (!supervising_)
        startSupervisor();
    SampleRing& ring = *link_->ring;
    const Clock::time_point now = Clock::now();
    const auto written = static_cast<double>(ring.written.load(std::memory_order_relaxed));
    int mode = link_->mode.load();
    if (mode == connecting && now - supervisorStart_ > connectGrace) {
        if (link_->mode.compare_exchange_strong(mode, clocked) && !link_->lossSaid.exchange(true))
            sayNoOutput("the sound server does not answer");
        mode = link_->mode.load();
    }

    std::uint64_t taken = ring.consumed.load(std::memory_order_acquire);
    const auto consumed = static_cast<double>(taken);
    const bool streaming = ring.player.load() != 0;
    const double buffer = RtAudioStream::bufferFrames;
    if (!streaming && mode == connecting) {
        clockRunning_ = false;
        return written - consumed;
    }
    if (streaming && !link_->flowing.load()) {
        // Until the server asks steadily, trust only what it took: a buffer at a time,
        // each playing out at the sample rate.
        clockRunning_ = false;
        const double since = (SampleRing::nowNs() - ring.lastTakeNs.load()) * 1e-9;
        const double played = std::clamp(consumed - buffer + since * pacer().sampleRate(),
                                         std::max(0.0, consumed - buffer), consumed);
        return written - played;
    }

    // A clock at the sample rate. With a stream it follows the buffers the server takes,
    // gently: the server asks for them in bursts, and the frames should not come in
    // bursts too. Without one it is the music's only time, and plays the ring itself.
    const double dt = clockRunning_ ? std::chrono::duration<double>(now - clockLast_).count() : 0.0;
    if (clockRunning_)
        clockPlayed_ += dt * pacer().sampleRate();
    else
        clockPlayed_ = streaming ? consumed - buffer : consumed;
    clockRunning_ = true;
    clockLast_ = now;
    if (streaming) {
        const double error = consumed - buffer - clockPlayed_;
        clockPlayed_ += std::fabs(error) > 3 * buffer ? error : error * std::min(1.0, dt / clockFollowSeconds);
    } else {
        clockPlayed_ = std::max(clockPlayed_, consumed);
    }
    // A queue that ran dry stays empty: lost time is not made up.
    clockPlayed_ = std::clamp(clockPlayed_, 0.0, written);
    if (!streaming) {
        // What the silent clock played is gone; a stream found later goes on from here.
        const auto to = static_cast<std::uint64_t>(clockPlayed_);
        while (taken < to && !ring.consumed.compare_exchange_weak(taken, to)) {
        }
    }
    return written - clockPlayed_;
}

std::uint64_t RtAudioOutput::underruns() const
{
    return link_->ring->underruns.load();
}

bool RtAudioOutput::playing() const
{
    return link_->mode.load() == streaming;
}

bool RtAudioOutput::silent() const
{
    return link_->mode.load() == clocked;
}

std::unique_ptr<AudioOutput> openSoundDevice()
{
    return std::make_unique<RtAudioOutput>(22050.0);
}
