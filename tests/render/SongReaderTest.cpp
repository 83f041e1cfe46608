// The song reader at its edges: what is not a song is refused at once in one line (the
// library's own words may follow in brackets where they are true), a
// song's samples come out finite, and a song broken off opens at the length that can
// really be read.
#include "render/SongReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/ScratchDirectory.h"

namespace fs = std::filesystem;

namespace {

bool writeSong(const fs::path& path, int format, int rate, int channels, const std::vector<float>& samples)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / channels);
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    sf_close(file);
    return written;
}

// A hum with noise over it, so that compressed frames are about equally long.
std::vector<float> songSamples(long frames, int channels)
{
    std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
    unsigned noise = 1;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        samples[i] = 0.3f * static_cast<float>(std::sin(0.02 * static_cast<double>(i / channels))) +
                     0.2f * (static_cast<float>(noise >> 16 & 0x7fff) / 16384.0f - 1.0f);
    }
    return samples;
}

TEST(SongReader, RefusesWhatIsNotASongAtOnceInOneLine)
{
    ScratchDirectory scratch;
    const fs::path dir = scratch.path();
    struct Case {
        const char* what;
        std::function<fs::path()> make;
        const char* says;
    } cases[] = {
        {"a missing file", [&] { return dir / "gone.ogg"; }, "No such file or directory"},
        {"a folder", [&] { fs::create_directory(dir / "songs.wav"); return dir / "songs.wav"; },
         "it is a folder, not a file"},
        {"a pipe with no writer",
         [&] {
             mkfifo((dir / "pipe.wav").c_str(), 0600);
             return dir / "pipe.wav";
         },
         "it is a pipe, not a file"},
        {"a device", [] { return fs::path("/dev/null"); }, "it is a character device, not a file"},
        {"words named .mp3",
         [&] {
             std::ofstream(dir / "words.mp3") << "not a song at all\n";
             return dir / "words.mp3";
         },
         "not a song in a format that can be read"},
        {"an MP3 frame's header alone",
         [&] {
             std::ofstream(dir / "header.mp3", std::ios::binary).write("\xff\xfb\x90\x64\0\0\0\0\0\0\0\0", 12);
             return dir / "header.mp3";
         },
         "not a song in a format that can be read"},
        {"an empty file",
         [&] {
             std::ofstream(dir / "empty.flac");
             return dir / "empty.flac";
         },
         "not a song in a format that can be read"},
    };
    for (const Case& c : cases) {
        const fs::path path = c.make();
        SongReader reader;
        std::future<bool> opened = std::async(std::launch::async, [&] { return reader.open(path.string()); });
        if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Let a blocked open go, so that the test can end.
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
            ADD_FAILURE() << c.what << ": the open did not return";
        }
        EXPECT_FALSE(opened.get()) << c.what;
        const std::string& error = reader.error();
        EXPECT_EQ(error.rfind("cannot read the song " + path.string() + ": " + c.says, 0), 0u)
            << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find("does not exist"), std::string::npos) << c.what << ": " << error;
    }

    // A whole song with no samples in it: the library read it without fault, so the line
    // says what is wrong with it, not the library's words.
    const fs::path silent = dir / "silent.wav";
    ASSERT_TRUE(writeSong(silent, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, {}));
    SongReader reader;
    EXPECT_FALSE(reader.open(silent.string()));
    EXPECT_EQ(reader.error(), "the song " + silent.string() + " holds no sound");
}

// A reader closes only what it opened: one never opened, or refused, leaves every
// descriptor of the process alone, standard input included.
TEST(SongReader, ClosesOnlyWhatItOpened)
{
    if (fcntl(STDIN_FILENO, F_GETFD) < 0) {
        ASSERT_EQ(::open("/dev/null", O_RDONLY), STDIN_FILENO);
    }
    {
        SongReader unopened;
    }
    {
        SongReader refused;
        EXPECT_FALSE(refused.open("/nowhere/song.wav"));
    }
    EXPECT_GE(fcntl(STDIN_FILENO, F_GETFD), 0) << "standard input was closed";
}

// Samples that are not numbers would poison the analysis and the encoder; they read as
// silence, and every other sample as it was written.
TEST(SongReader, SamplesThatAreNotFiniteReadAsSilence)
{
    ScratchDirectory scratch;
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    const int channels = 2;
    const long frames = 1000, piece = 256;
    for (float value : bad) {
        std::vector<float> written = songSamples(frames, channels);
        // Both channels, the first and last of the song, and the last of a piece read.
        const std::vector<std::size_t> places = {0, 1, 2 * piece - 1, 2 * piece + 7, 1333, 2 * frames - 1};
        for (std::size_t at : places)
            written[at] = value;
        const fs::path path = scratch.path() / "float.wav";
        ASSERT_TRUE(writeSong(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, channels, written));
        SongReader reader;
        ASSERT_TRUE(reader.open(path.string())) << value << ": " << reader.error();
        ASSERT_EQ(reader.frames(), frames) << value;
        std::vector<float> read(written.size(), 1.0f);
        long got = 0;
        while (long n = reader.read(read.data() + got * channels, std::min(piece, frames - got)))
            got += n;
        ASSERT_EQ(got, frames) << value;
        for (std::size_t i = 0; i < written.size(); ++i) {
            if (std::isfinite(written[i]))
                ASSERT_EQ(read[i], written[i]) << value << " at sample " << i;
            else
                ASSERT_EQ(read[i], 0.0f) << value << " at sample " << i;
        }
        fs::remove(path);
    }
}

// A song cut off half-way opens at about half its length, neither refused nor given the
// length its header promises, and reads exactly as many frames as it says.
TEST(SongReader, ABrokenOffSongOpensAtTheLengthThatCanBeRead)
{
    ScratchDirectory scratch;
    struct Case {
        const char* name;
        int format, rate, channels;
        double slack;  // seconds: PCM to the frame, compressed to a block of the codec
    } cases[] = {
        {"pcm.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 0.01},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, 0.01},
        {"six.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 6, 0.15},
        {"two.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 0.15},
        {"pcm.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 32000, 3, 0.01},
    };
    const double seconds = 2.0;
    for (const Case& c : cases) {
        const fs::path whole = scratch.path() / c.name;
        const long frames = static_cast<long>(seconds * c.rate);
        ASSERT_TRUE(writeSong(whole, c.format, c.rate, c.channels, songSamples(frames, c.channels))) << c.name;
        std::ifstream in(whole, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        const fs::path half = scratch.path() / (std::string("half-") + c.name);
        std::ofstream(half, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));

        SongReader reader;
        ASSERT_TRUE(reader.open(half.string())) << c.name << ": " << reader.error();
        const double opened = static_cast<double>(reader.frames()) / reader.rate();
        EXPECT_NEAR(opened, seconds / 2, c.slack) << c.name;
        std::vector<float> read(static_cast<std::size_t>(4096) * c.channels);
        std::int64_t got = 0;
        while (long n = reader.read(read.data(), 4096))
            got += n;
        EXPECT_EQ(got, reader.frames()) << c.name;
    }
}

}  // namespace
