// RtAudio stream, ring hand-over, block pacing and failure handling.
#include "sound/RtAudioOutput.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <thread>

#include <pulse/error.h>  // the server check before RtAudio
#include <pulse/simple.h>

namespace {

// RtAudio's error callback carries no user pointer; one stream exists at a time.
std::atomic<RtAudioOutput*> current{nullptr};

// How far ahead of the device the ring is kept on average, and how quickly the block
// pace leans towards it. Small, so the release stays even.
constexpr double targetFill = 4096.0;
constexpr double paceGain = 0.02;

bool serverReachable(std::string* error)
{
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 22050, 2};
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

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

RtAudioOutput::RtAudioOutput(double sampleRate)
    : sampleRate_(sampleRate),
      capacity_(static_cast<std::uint64_t>(bufferFrames) * numberOfBuffers),
      fallback_(sampleRate, blockFrames)
{
    ring_.assign(capacity_ * channels, 0.0);
}

std::unique_ptr<RtAudioOutput> RtAudioOutput::open(double sampleRate, std::string* error)
{
    std::unique_ptr<RtAudioOutput> output(new RtAudioOutput(sampleRate));
    // The desktop's sound server, PulseAudio or PipeWire's stand-in for it. Its presence
    // is checked first, because RtAudio's device listing complains on stderr without one.
    if (!serverReachable(error))
        return nullptr;
    if (output->openStream(RtAudio::LINUX_PULSE, error))
        return output;
    return nullptr;
}

bool RtAudioOutput::openStream(RtAudio::Api api, std::string* error)
{
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    if (std::find(compiled.begin(), compiled.end(), api) == compiled.end())
        return false;
    current = this;
    streamError_ = false;
    try {
        audio_ = std::make_unique<RtAudio>(api);
        audio_->showWarnings(false);
        RtAudio::StreamParameters parameters;
        parameters.deviceId = audio_->getDefaultOutputDevice();
        parameters.nChannels = channels;
        RtAudio::StreamOptions options;
        options.numberOfBuffers = numberOfBuffers;
        options.streamName = "Prismoth";
        unsigned int frames = bufferFrames;
        audio_->openStream(&parameters, nullptr, RTAUDIO_FLOAT64,
                           static_cast<unsigned int>(sampleRate_), &frames, &RtAudioOutput::onAudio,
                           this, &options, &RtAudioOutput::onError);
    } catch (const RtAudioError& e) {
        std::lock_guard<std::mutex> lock(errorMutex_);
        errorText_ = e.getMessage();
    }
    if (!audio_ || !audio_->isStreamOpen()) {
        audio_.reset();
        std::lock_guard<std::mutex> lock(errorMutex_);
        if (error)
            *error = errorText_.empty() ? "no output device" : errorText_;
        errorText_.clear();
        return false;
    }
    // Complaints while probing other devices are not stream failures.
    streamError_ = false;
    errorText_.clear();
    return true;
}

RtAudioOutput::~RtAudioOutput()
{
    if (audio_) {
        try {
            if (audio_->isStreamRunning())
                audio_->stopStream();
        } catch (const RtAudioError&) {
        }
        try {
            if (audio_->isStreamOpen())
                audio_->closeStream();
        } catch (const RtAudioError&) {
        }
        audio_.reset();
    }
    RtAudioOutput* self = this;
    current.compare_exchange_strong(self, nullptr);
}

int RtAudioOutput::onAudio(void* out, void*, unsigned int frames, double, RtAudioStreamStatus,
                           void* user)
{
    auto* self = static_cast<RtAudioOutput*>(user);
    auto* target = static_cast<double*>(out);
    if (self->streamError_.load()) {
        // A dead server makes RtAudio's thread spin; abort the stream instead.
        std::memset(target, 0, sizeof(double) * frames * channels);
        return 2;
    }
    const std::uint64_t written = self->written_.load(std::memory_order_acquire);
    std::uint64_t consumed = self->consumed_.load(std::memory_order_relaxed);
    const std::uint64_t take = std::min<std::uint64_t>(written - consumed, frames);
    for (std::uint64_t i = 0; i < take; ++i, ++consumed) {
        const double* frame = &self->ring_[(consumed % self->capacity_) * channels];
        target[i * channels] = frame[0];
        target[i * channels + 1] = frame[1];
    }
    if (take < frames) {
        std::memset(target + take * channels, 0, sizeof(double) * (frames - take) * channels);
        self->underruns_.fetch_add(1);
    }
    self->consumed_.store(consumed, std::memory_order_release);
    self->lastCallbackNs_.store(nowNs());
    return 0;
}

void RtAudioOutput::onError(RtAudioError::Type type, const std::string& text)
{
    RtAudioOutput* self = current.load();
    if (!self || type == RtAudioError::DEBUG_WARNING)
        return;
    std::lock_guard<std::mutex> lock(self->errorMutex_);
    if (self->errorText_.empty())
        self->errorText_ = text;
    self->streamError_ = true;
}

void RtAudioOutput::fail(const std::string& reason)
{
    silent_ = true;
    try {
        if (audio_ && audio_->isStreamRunning())
            audio_->abortStream();
    } catch (const RtAudioError&) {
    }
    std::cerr << "Prismoth: the audio output failed (" << reason
              << "); the music goes on silently." << std::endl;
}

void RtAudioOutput::paceBlock()
{
    const Clock::time_point now = Clock::now();
    const double fill = static_cast<double>(written_.load() - consumed_.load());
    const auto blockTime = std::chrono::duration<double>(blockFrames / sampleRate_);
    if (!paced_) {
        due_ = now;
        paced_ = true;
    } else {
        // Lean the pace towards the target fill, never by more than a tenth of a block.
        const double lean = std::clamp(paceGain * (fill - targetFill) / sampleRate_,
                                       -0.1 * blockTime.count(), 0.1 * blockTime.count());
        due_ += std::chrono::duration_cast<Clock::duration>(
            blockTime + std::chrono::duration<double>(lean));
    }
    // Release at once when the device is about to run dry, and never make up for a
    // stalled caller with a burst.
    if (fill < bufferFrames || now - due_ > std::chrono::milliseconds(250))
        due_ = now;
    while (Clock::now() < due_ && !streamError_.load())
        std::this_thread::sleep_until(std::min(due_, Clock::now() + std::chrono::milliseconds(20)));
}

bool RtAudioOutput::waitForRoom()
{
    while (written_.load() - consumed_.load(std::memory_order_acquire) >= capacity_) {
        if (streamError_.load())
            return false;
        if (!started_) {
            try {
                audio_->startStream();
            } catch (const RtAudioError& e) {
                std::lock_guard<std::mutex> lock(errorMutex_);
                errorText_ = e.getMessage();
                streamError_ = true;
                return false;
            }
            started_ = true;
            lastCallbackNs_ = nowNs();
        }
        // A stream that stopped calling back must not hold the caller forever.
        if (nowNs() - lastCallbackNs_.load() > 2'000'000'000LL) {
            std::lock_guard<std::mutex> lock(errorMutex_);
            if (errorText_.empty())
                errorText_ = "the sound device stopped taking sound";
            streamError_ = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void RtAudioOutput::tickFrame(const double frame[2])
{
    if (!silent_) {
        const std::uint64_t written = written_.load(std::memory_order_relaxed);
        if (started_ && written % blockFrames == 0)
            paceBlock();
        if (!streamError_.load() && waitForRoom()) {
            double* slot = &ring_[(written % capacity_) * channels];
            slot[0] = frame[0];
            slot[1] = frame[1];
            written_.store(written + 1, std::memory_order_release);
            return;
        }
        std::string reason;
        {
            std::lock_guard<std::mutex> lock(errorMutex_);
            reason = errorText_;
        }
        fail(reason);
    }
    fallback_.tickFrame(frame);
}

std::unique_ptr<AudioOutput> openSoundDevice()
{
    std::string error;
    if (auto output = RtAudioOutput::open(22050.0, &error))
        return output;
    std::cerr << "Prismoth: no audio output could be opened (" << error
              << "); running silently." << std::endl;
    return std::make_unique<SilentPacedOutput>(22050.0, RtAudioOutput::blockFrames);
}
