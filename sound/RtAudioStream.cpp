// RtAudio stream on the PulseAudio API, fed from a SampleRing.
#include "sound/RtAudioStream.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <pulse/error.h>  // the server check before RtAudio
#include <pulse/simple.h>

namespace {

// RtAudio's error callback carries no user pointer. It is called on the thread that
// met the error: the stream's own, or the one opening it. Each names its stream here.
thread_local RtAudioStream* threadStream = nullptr;

bool serverReachable(double sampleRate, std::string* error)
{
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(sampleRate), 2};
    int code = 0;
    pa_simple* probe = pa_simple_new(nullptr, "Prismoth", PA_STREAM_PLAYBACK, nullptr, "probe",
                                     &spec, nullptr, nullptr, &code);
    if (!probe) {
        if (error)
            *error = std::string("PulseAudio: ") + pa_strerror(code);
        return false;
    }
    pa_simple_free(probe);
    return true;
}

}  // namespace

RtAudioStream::RtAudioStream(std::shared_ptr<SampleRing> ring, int id)
    : ring_(std::move(ring)), id_(id)
{
}

std::unique_ptr<RtAudioStream> RtAudioStream::open(std::shared_ptr<SampleRing> ring, int id,
                                                   double sampleRate, std::string* error)
{
    // The desktop's sound server, PulseAudio or PipeWire's stand-in for it. Its presence
    // is checked first, because RtAudio's device listing complains on stderr without one.
    if (!serverReachable(sampleRate, error))
        return nullptr;
    std::unique_ptr<RtAudioStream> stream(new RtAudioStream(std::move(ring), id));
    if (!stream->openAndStart(sampleRate, error)) {
        abandon(std::move(stream));
        return nullptr;
    }
    return stream;
}

bool RtAudioStream::openAndStart(double sampleRate, std::string* error)
{
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    if (std::find(compiled.begin(), compiled.end(), RtAudio::LINUX_PULSE) == compiled.end()) {
        if (error)
            *error = "RtAudio has no PulseAudio support";
        return false;
    }
    threadStream = this;
    try {
        audio_ = std::make_unique<RtAudio>(RtAudio::LINUX_PULSE);
        audio_->showWarnings(false);
        RtAudio::StreamParameters parameters;
        parameters.deviceId = audio_->getDefaultOutputDevice();
        parameters.nChannels = channels;
        RtAudio::StreamOptions options;
        options.numberOfBuffers = numberOfBuffers;
        options.streamName = "Prismoth";
        unsigned int frames = bufferFrames;
        audio_->openStream(&parameters, nullptr, RTAUDIO_FLOAT64,
                           static_cast<unsigned int>(sampleRate), &frames, &RtAudioStream::onAudio,
                           this, &options, &RtAudioStream::onError);
        if (audio_->isStreamOpen()) {
            // Complaints while probing other devices are not stream failures.
            failed_ = false;
            // The ring names this stream its player before the first buffer is asked
            // for, so the server is never primed with silence.
            ring_->lastTakeNs.store(SampleRing::nowNs());
            ring_->player.store(id_);
            audio_->startStream();
        }
    } catch (const RtAudioError& e) {
        fail(e.getMessage());
    }
    threadStream = nullptr;
    if (!audio_ || !audio_->isStreamOpen() || !audio_->isStreamRunning() || failed_) {
        int self = id_;
        ring_->player.compare_exchange_strong(self, 0);
        if (error) {
            const std::string text = errorText();
            *error = text.empty() ? "no output device" : text;
        }
        return false;
    }
    return true;
}

RtAudioStream::~RtAudioStream()
{
    int self = id_;
    ring_->player.compare_exchange_strong(self, 0);
    if (!audio_)
        return;
    threadStream = this;
    try {
        if (audio_->isStreamRunning())
            audio_->abortStream();
    } catch (const RtAudioError&) {
    }
    try {
        if (audio_->isStreamOpen())
            audio_->closeStream();
    } catch (const RtAudioError&) {
    }
    audio_.reset();
    threadStream = nullptr;
}

void RtAudioStream::abandon(std::unique_ptr<RtAudioStream> stream)
{
    if (!stream)
        return;
    std::thread([s = std::move(stream)]() mutable { s.reset(); }).detach();
}

std::string RtAudioStream::errorText() const
{
    std::lock_guard<std::mutex> lock(errorMutex_);
    return errorText_;
}

void RtAudioStream::fail(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(errorMutex_);
        if (errorText_.empty())
            errorText_ = text;
    }
    failed_ = true;
}

int RtAudioStream::onAudio(void* out, void*, unsigned int frames, double, RtAudioStreamStatus,
                           void* user)
{
    auto* self = static_cast<RtAudioStream*>(user);
    threadStream = self;
    auto* target = static_cast<double*>(out);
    SampleRing& ring = *self->ring_;
    if (self->failed_.load() || ring.player.load() != self->id_) {
        std::fill(target, target + static_cast<std::size_t>(frames) * channels, 0.0);
        // A dead connection fails every write at once; do not spin on it until the
        // stream is closed. The stream is never stopped from here: that is its owner's.
        if (self->failed_.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return 0;
    }
    if (!ring.take(target, frames))
        ring.underruns.fetch_add(1);
    ring.takes.fetch_add(1);
    ring.lastTakeNs.store(SampleRing::nowNs());
    return 0;
}

void RtAudioStream::onError(RtAudioError::Type type, const std::string& text)
{
    if (type == RtAudioError::DEBUG_WARNING || !threadStream)
        return;
    threadStream->fail(text);
}
