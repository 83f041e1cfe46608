// The song input under damage: songs of our own making in every format libsndfile writes
// here, then truncated, corrupted and mislabelled, each read as a render reads it (the
// whole song analysed, its sound taken). Run under AddressSanitizer by the sanitizer
// build. Every case must end, within a bound, either with a readable song whose samples
// are all finite, or with one line saying why.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "render/SongSound.h"
#include "tests/support/ScratchDirectory.h"

namespace fs = std::filesystem;

namespace {

// One case may take this long at most, sanitizers and a loaded machine included.
constexpr auto caseBound = std::chrono::seconds(20);

struct Seed {
    const char* extension;
    int format, rate, channels;
};

const Seed seeds[] = {
    {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1},
    {"wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2},
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 6},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2},
    {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 32000, 3},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2},
};

using Bytes = std::vector<char>;

// Half a second of hits at uneven times over a low hum: something for every decoder.
bool writeSeed(const fs::path& path, const Seed& seed)
{
    SF_INFO info{};
    info.samplerate = seed.rate;
    info.channels = seed.channels;
    info.format = seed.format;
    if (!sf_format_check(&info))
        return false;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const long frames = seed.rate / 2;
    std::vector<float> samples(static_cast<std::size_t>(frames) * seed.channels);
    for (long i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / seed.rate;
        const double hit = std::fmod(t * 7.3 + std::sin(t * 3.0), 1.0);
        const double value = 0.2 * std::sin(2 * M_PI * 110 * t) + 0.6 * std::exp(-hit * 40) * std::sin(i * 1.7);
        for (int c = 0; c < seed.channels; ++c)
            samples[static_cast<std::size_t>(i) * seed.channels + c] = static_cast<float>(value / (1 + c));
    }
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    sf_close(file);
    return written;
}

Bytes slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void spill(const fs::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The damaged versions of one file's bytes, each with a name for the failure message.
std::vector<std::pair<std::string, Bytes>> damaged(const Bytes& good, std::mt19937& random)
{
    std::vector<std::pair<std::string, Bytes>> cases;
    const std::size_t size = good.size();
    for (std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{12}, std::size_t{44},
                             std::size_t{100}, size / 3, size / 2, size - size / 10, size - 1})
        if (keep < size)
            cases.push_back({"first " + std::to_string(keep) + " bytes", Bytes(good.begin(), good.begin() + keep)});
    for (int flips : {1, 8, 64, 512}) {
        for (int round = 0; round < 10; ++round) {
            Bytes bytes = good;
            for (int i = 0; i < flips; ++i)
                bytes[random() % size] ^= static_cast<char>(1 + random() % 255);
            cases.push_back({std::to_string(flips) + " bytes changed, round " + std::to_string(round), bytes});
        }
    }
    // The header: where formats keep rates, channel counts and chunk lengths.
    for (int round = 0; round < 20; ++round) {
        Bytes bytes = good;
        for (std::size_t i = 0; i < std::min<std::size_t>(64, size); ++i)
            if (random() % 4 == 0)
                bytes[i] = static_cast<char>(random());
        cases.push_back({"header scrambled, round " + std::to_string(round), bytes});
    }
    Bytes ones = good;
    std::fill(ones.begin() + static_cast<long>(size / 4), ones.begin() + static_cast<long>(size / 2), '\xff');
    cases.push_back({"a quarter all ones", ones});
    Bytes doubled = good;
    doubled.insert(doubled.end(), good.begin(), good.end());
    cases.push_back({"the file twice over", doubled});
    return cases;
}

// Reads a song as a render does; returns the error, or empty when it was read whole.
std::string readAsRender(const fs::path& path)
{
    SongSound song;
    std::string error;
    if (!song.open(path.string(), error))
        return error.empty() ? "(no reason given)" : error;
    const double seconds = song.seconds();
    if (!(seconds > 0.0) || !std::isfinite(seconds))
        return "a readable song of " + std::to_string(seconds) + " s";
    std::vector<float> sound;
    for (double t = 0.0; t <= seconds + 0.1; t += 0.05) {
        if (!song.prepare(t, error))
            return error;
        const FrameMoment moment = song.momentAt(t);
        for (const LevelMeters* meters : {moment.meters, moment.stepMeters(static_cast<long>(moment.heardBlocks))})
            if (meters)
                for (double level : meters->level)
                    if (!std::isfinite(level))
                        return "a meter that is not finite";
        song.takeSound(t + 0.05, sound);
        for (float sample : sound)
            if (!std::isfinite(sample))
                return "a sample that is not finite";
    }
    return {};
}

// Aborts the test program, naming the case, should one not end within the bound.
class Watchdog {
public:
    Watchdog()
        : thread_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              while (!done_) {
                  const auto started = started_;
                  if (!changed_.wait_for(lock, caseBound, [&] { return done_ || started_ != started; })) {
                      std::fprintf(stderr, "the case '%s' did not end within %lld s\n", name_.c_str(),
                                   static_cast<long long>(caseBound.count()));
                      std::abort();
                  }
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void begin(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        name_ = name;
        ++started_;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string name_;
    long started_ = 0;
    bool done_ = false;
    std::thread thread_;
};

TEST(SongInputFuzz, DamagedSongsEndInASongOrOneLine)
{
    ScratchDirectory scratch;
    std::mt19937 random(20261231);
    std::vector<std::pair<std::string, Bytes>> goods;
    for (const Seed& seed : seeds) {
        const fs::path path = scratch.path() / (std::to_string(goods.size()) + "." + seed.extension);
        if (!writeSeed(path, seed)) {
            // This build of libsndfile does not write that format (MP3 needs LAME).
            std::printf("no seed in %s here\n", seed.extension);
            continue;
        }
        EXPECT_EQ(readAsRender(path), "") << "the undamaged " << path;
        goods.push_back({seed.extension, slurp(path)});
    }
    ASSERT_GE(goods.size(), 4u) << "libsndfile wrote too few formats to fuzz";

    Watchdog watchdog;
    int cases = 0, readable = 0;
    const char* extensions[] = {"wav", "flac", "ogg", "aiff", "mp3"};
    for (std::size_t g = 0; g < goods.size(); ++g) {
        std::vector<std::pair<std::string, Bytes>> variants = damaged(goods[g].second, random);
        // Mislabelled: the whole file under every other format's extension.
        for (const char* extension : extensions)
            if (goods[g].first != extension)
                variants.push_back({std::string("named .") + extension, goods[g].second});
        for (std::size_t v = 0; v < variants.size(); ++v) {
            const bool renamed = variants[v].first.rfind("named .", 0) == 0;
            const std::string extension = renamed ? variants[v].first.substr(7) : goods[g].first;
            const fs::path path = scratch.path() / ("case" + std::to_string(cases) + "." + extension);
            spill(path, variants[v].second);
            const std::string name = goods[g].first + " seed: " + variants[v].first;
            watchdog.begin(name);
            const std::string error = readAsRender(path);
            ++cases;
            if (error.empty()) {
                ++readable;
            } else {
                EXPECT_EQ(error.find('\n'), std::string::npos) << name << ": " << error;
                EXPECT_TRUE(error.rfind("cannot read the song " + path.string() + ": ", 0) == 0 ||
                            error == "the song " + path.string() + " holds no sound")
                    << name << ": " << error;
            }
            fs::remove(path);
        }
    }
    std::printf("%d damaged songs: %d still readable, %d refused in one line\n", cases, readable, cases - readable);
    EXPECT_GT(cases - readable, 0);
}

}  // namespace
