// The song input under damage: songs of our own making in every format libsndfile writes
// here, then truncated, corrupted and mislabelled, each read as a render reads it (the
// whole song analysed, its sound taken). Run under AddressSanitizer by the sanitizer
// build. Every case must end, within a bound, either with a readable song whose samples
// are all finite, or with one line saying why; where the damage decides which (a file cut
// short, a mislabelled one), it must be that one, at the length that can be read.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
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

// How a format reads what is left of it when cut short.
enum class WhenCut {
    toTheByte,    // PCM: every whole frame left
    toTheBlock,   // FLAC, MP3: every whole block left, give or take one
    unknown,      // Ogg Vorbis: libsndfile may find no sound in it at all
};

struct Seed {
    const char* extension;
    int format, rate, channels;
    WhenCut cut;
};

const Seed seeds[] = {
    {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, WhenCut::toTheByte},
    {"wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, WhenCut::toTheByte},
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 6, WhenCut::toTheBlock},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, WhenCut::unknown},
    {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 32000, 3, WhenCut::toTheByte},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, WhenCut::toTheBlock},
};

// Every seed lasts this long.
constexpr double seedSeconds = 0.5;

using Bytes = std::vector<char>;

// What a damaged file must give. A song that is read must last from `shortest` to
// `longest` seconds.
struct Outcome {
    enum Kind { refused, read, either } kind = either;
    double shortest = 0.0, longest = 1e9;
};

Outcome refusedOutcome()
{
    return {Outcome::refused};
}

// About `seconds` long: PCM to a few frames, compressed formats to a block or so (a block
// of FLAC or MP3 is some 0.1 s; the header's bytes take a little of what is kept).
Outcome lasting(Outcome::Kind kind, double seconds, WhenCut cut)
{
    const double below = cut == WhenCut::toTheByte ? 0.01 : 0.125;
    const double above = cut == WhenCut::toTheByte ? 0.01 : 0.03;
    return {kind, seconds - below, seconds + above};
}

struct Variant {
    std::string name;
    Bytes bytes;
    Outcome outcome;
};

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

// The damaged versions of one file's bytes, each with a name for the failure message and
// what it must give where the damage decides that.
std::vector<Variant> damaged(const Bytes& good, WhenCut cut, std::mt19937& random)
{
    std::vector<Variant> cases;
    const std::size_t size = good.size();
    // No format's header and first sound fit in 44 bytes.
    for (std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{12}, std::size_t{44}})
        cases.push_back({"first " + std::to_string(keep) + " bytes", Bytes(good.begin(), good.begin() + keep),
                         refusedOutcome()});
    // Cut short: as long as what is left, never the length the header promised. A third
    // and more is read by every format that can be read cut short.
    for (std::size_t keep : {std::size_t{100}, size / 3, size / 2, size - size / 10, size - 1}) {
        const double left = seedSeconds * static_cast<double>(keep) / static_cast<double>(size);
        Outcome outcome = lasting(keep >= size / 3 && cut != WhenCut::unknown ? Outcome::read : Outcome::either,
                                  left, cut == WhenCut::unknown ? WhenCut::toTheBlock : cut);
        outcome.shortest = std::max(outcome.shortest, 0.0);
        cases.push_back({"first " + std::to_string(keep) + " bytes", Bytes(good.begin(), good.begin() + keep), outcome});
    }
    for (int flips : {1, 8, 64, 512}) {
        for (int round = 0; round < 10; ++round) {
            Bytes bytes = good;
            for (int i = 0; i < flips; ++i)
                bytes[random() % size] ^= static_cast<char>(1 + random() % 255);
            cases.push_back({std::to_string(flips) + " bytes changed, round " + std::to_string(round), bytes, {}});
        }
    }
    // The header: where formats keep rates, channel counts and chunk lengths.
    for (int round = 0; round < 20; ++round) {
        Bytes bytes = good;
        for (std::size_t i = 0; i < std::min<std::size_t>(64, size); ++i)
            if (random() % 4 == 0)
                bytes[i] = static_cast<char>(random());
        cases.push_back({"header scrambled, round " + std::to_string(round), bytes, {}});
    }
    Bytes ones = good;
    std::fill(ones.begin() + static_cast<long>(size / 4), ones.begin() + static_cast<long>(size / 2), '\xff');
    // PCM reads through any bytes at its whole length (as floats, all ones are not numbers);
    // a compressed stream may stop where they begin.
    const WhenCut blocks = cut == WhenCut::toTheByte ? cut : WhenCut::toTheBlock;
    Outcome throughOnes = lasting(Outcome::read, seedSeconds, cut);
    if (cut != WhenCut::toTheByte)
        throughOnes = {Outcome::either, 0.0, seedSeconds + 0.03};
    cases.push_back({"a quarter all ones", ones, throughOnes});
    // What follows the first song is not read, if the song is read at all.
    Bytes doubled = good;
    doubled.insert(doubled.end(), good.begin(), good.end());
    cases.push_back({"the file twice over", doubled, lasting(Outcome::either, seedSeconds, blocks)});
    return cases;
}

// Reads a song as a render does; returns the error, or empty when it was read whole, with
// its length in `length`.
std::string readAsRender(const fs::path& path, double* length = nullptr)
{
    SongSound song(30);
    std::string error;
    if (!song.open(path.string(), error))
        return error.empty() ? "(no reason given)" : error;
    const double seconds = song.seconds();
    if (length)
        *length = seconds;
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
    struct Good {
        const char* extension;
        WhenCut cut;
        Bytes bytes;
    };
    std::vector<Good> goods;
    for (const Seed& seed : seeds) {
        const fs::path path = scratch.path() / (std::to_string(goods.size()) + "." + seed.extension);
        if (!writeSeed(path, seed)) {
            // This build of libsndfile does not write that format (MP3 needs LAME).
            std::printf("no seed in %s here\n", seed.extension);
            continue;
        }
        double length = 0.0;
        EXPECT_EQ(readAsRender(path, &length), "") << "the undamaged " << path;
        EXPECT_NEAR(length, seedSeconds, 0.001) << "the undamaged " << path;
        goods.push_back({seed.extension, seed.cut, slurp(path)});
    }
    ASSERT_GE(goods.size(), 4u) << "libsndfile wrote too few formats to fuzz";

    Watchdog watchdog;
    int cases = 0, readable = 0;
    const char* extensions[] = {"wav", "flac", "ogg", "aiff", "mp3"};
    for (std::size_t g = 0; g < goods.size(); ++g) {
        const Good& good = goods[g];
        std::vector<Variant> variants = damaged(good.bytes, good.cut, random);
        // Mislabelled: the whole file under every other format's extension. The bytes
        // tell the format, not the name.
        for (const char* extension : extensions)
            if (std::string(good.extension) != extension)
                variants.push_back({std::string("named .") + extension, good.bytes,
                                    lasting(Outcome::read, seedSeconds, WhenCut::toTheByte)});
        for (const Variant& variant : variants) {
            const bool renamed = variant.name.rfind("named .", 0) == 0;
            const std::string extension = renamed ? variant.name.substr(7) : good.extension;
            const fs::path path = scratch.path() / ("case" + std::to_string(cases) + "." + extension);
            spill(path, variant.bytes);
            const std::string name = std::string(good.extension) + " seed: " + variant.name;
            watchdog.begin(name);
            double length = 0.0;
            const std::string error = readAsRender(path, &length);
            ++cases;
            const Outcome& wanted = variant.outcome;
            if (error.empty()) {
                ++readable;
                EXPECT_NE(wanted.kind, Outcome::refused) << name << ": read, " << length << " s";
                EXPECT_GE(length, wanted.shortest) << name;
                EXPECT_LE(length, wanted.longest) << name;
            } else {
                EXPECT_NE(wanted.kind, Outcome::read) << name << ": " << error;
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
