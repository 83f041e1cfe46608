// See SongSound.h. libswresample makes the analysis's mono 22050 Hz from the song.
#include "render/SongSound.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "render/AvError.h"
#include "render/ChannelMix.h"

namespace {

// Reads a song in chunks and sends each two ways: unchanged into pending_ for the sound track, and
// resampled to mono into the analyser, whose callback fills readings_. After open(), prepare()
// pulls chunks until the analysis reaches past the frame asked for; momentAt() then looks up
// readings by time, and takeSound() drains pending_. Positions in the song's own frames (read_,
// taken_) and in analysis frames are separate scales, joined only through seconds.
constexpr int chunkFrames = 4096;
constexpr double analysisRate = ListenAnalyser::sampleRate;
// Readings kept: some 12 s, far more than the picture looks back.
constexpr std::size_t keptReadings = 2048;

}  // namespace

SongSound::SongSound(double fps)
    : halfFrame_(analysisRate / fps / 2),
      analyser_(std::make_unique<ListenAnalyser>([this](const ListenReading& reading) {
          // Readings arrive here from inside process(), oldest first; the callback holds this
          // object's address, so the object must stay where it is.
          readings_.push_back(reading);
          if (readings_.size() > keptReadings)
              readings_.pop_front();
      }))
{
}

SongSound::~SongSound()
{
    swr_free(&toMono_);
}

bool SongSound::open(const std::string& path, std::string& error)
{
    if (!reader_.open(path)) {
        error = reader_.error();
        return false;
    }
    AVChannelLayout mono{};
    av_channel_layout_default(&mono, 1);
    const int status = openChannelMix(&toMono_, mono, AV_SAMPLE_FMT_FLT, static_cast<int>(analysisRate),
                                      reader_.channels(), reader_.rate());
    if (status < 0) {
        error = "cannot resample the song for listening: " + avErrorText(status);
        return false;
    }
    chunk_.resize(static_cast<std::size_t>(chunkFrames) * reader_.channels());
    return true;
}

double SongSound::seconds() const
{
    return static_cast<double>(reader_.frames()) / reader_.rate();
}

void SongSound::analyse(const float* samples, long frames, std::string& error)
{
    const int room = swr_get_out_samples(toMono_, static_cast<int>(frames)) + 64;
    mono_.resize(static_cast<std::size_t>(room));
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(mono_.data());
    const std::uint8_t* in = reinterpret_cast<const std::uint8_t*>(samples);
    // A null input tells swresample to flush, which brings out the tail it still holds at the
    // song's end.
    const int got = swr_convert(toMono_, &out, room, samples ? &in : nullptr, static_cast<int>(frames));
    if (got < 0) {
        error = "cannot resample the song for listening: " + avErrorText(got);
        return;
    }
    analyser_->process(mono_.data(), static_cast<std::size_t>(got));
}

bool SongSound::readChunk(std::string& error)
{
    if (ended_)
        return false;
    long got = reader_.read(chunk_.data(), chunkFrames);
    // A song that reads shorter the second time is made up with silence to its length.
    if (got == 0 && read_ < reader_.frames()) {
        // With 10000 frames counted and reading stopped after 8192, this adds 1808 silent frames,
        // so sound and analysis still reach the counted length.
        got = static_cast<long>(std::min<std::int64_t>(chunkFrames, reader_.frames() - read_));
        std::fill(chunk_.begin(), chunk_.end(), 0.0f);
    }
    if (got == 0) {
        // Set before the flush, so later calls return at once and the resampler is flushed a
        // single time.
        ended_ = true;
        analyse(nullptr, 0, error);
        return false;
    }
    read_ += got;
    pending_.insert(pending_.end(), chunk_.begin(), chunk_.begin() + got * reader_.channels());
    analyse(chunk_.data(), got, error);
    return error.empty();
}

// `error` must come in empty, as success is judged by it alone. Reaching the song's end is no
// failure: the loop stops and the last readings serve.
bool SongSound::prepare(double seconds, std::string& error)
{
    // One block beyond the frame's middle, so the hop that ends there is in.
    const double wanted = seconds * analysisRate + halfFrame_ + 1024.0;
    while (static_cast<double>(analyser_->framesAnalysed()) < wanted && readChunk(error)) {
    }
    return error.empty();
}

const LevelMeters* SongSound::readingAt(double frame) const
{
    // Finds the first reading that ends after `frame` and steps back one; with ends at 100, 200
    // and 300, frame 200 gives the second. This relies on readings_ being in order of endFrame.
    const auto after = std::upper_bound(
        readings_.begin(), readings_.end(), frame,
        [](double f, const ListenReading& reading) { return f < static_cast<double>(reading.endFrame); });
    if (after == readings_.begin())
        return nullptr;
    return &std::prev(after)->meters;
}

FrameMoment SongSound::momentAt(double seconds)
{
    FrameMoment moment;
    moment.now = seconds;
    moment.heardBlocks = seconds * analysisRate / ListenAnalyser::blockHops / ListenAnalyser::hopFrames;
    moment.meters = readingAt(seconds * analysisRate + halfFrame_);
    // Looks readings up when called, so it must not outlive this object.
    moment.stepMeters = [this](long step) {
        return readingAt(static_cast<double>(step) * ListenAnalyser::blockHops * ListenAnalyser::hopFrames);
    };
    return moment;
}

long SongSound::takeSound(double seconds, std::vector<float>& out)
{
    const int c = reader_.channels();
    const std::int64_t available = static_cast<std::int64_t>(pending_.size() / c);
    // Counted from the song's start, so rounding never adds up: at 32000 Hz and 60 fps the first
    // takes are 533, 534 and 533 frames, 1600 in all.
    std::int64_t frames = std::llround(seconds * reader_.rate()) - taken_;
    frames = std::min(frames, available);
    if (frames <= 0)
        return 0;
    out.assign(pending_.begin(), pending_.begin() + frames * c);
    pending_.erase(pending_.begin(), pending_.begin() + frames * c);
    taken_ += frames;
    return static_cast<long>(frames);
}
