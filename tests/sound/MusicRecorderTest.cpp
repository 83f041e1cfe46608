// The recorder against the real music, the real encoder and real files: each case is a
// script of what a user and the world do (R, F1, a taken name, a full disk, a stalled
// disk) and of how far the ear is behind the music sent, and each file it leaves must
// decode to exactly the frames heard while recording, give or take one 24-bit step:
// from the frame heard at the first R to the one heard at the second, less what was
// sent and never heard.
#include "sound/MusicRecorder.h"

#include <FLAC/stream_decoder.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "sound/MusicGenerator.h"
#include "sound/RecordingFile.h"
#include "tests/support/ScratchDirectory.h"

namespace fs = std::filesystem;

namespace {

// Every frame the music sent to its output, interleaved, across starts and stops.
std::vector<double> sent;
std::int64_t sentFrames() { return static_cast<std::int64_t>(sent.size() / 2); }

// How many of the newest frames sent the ear is behind; nothingHeard while the output
// has not begun to play.
constexpr std::int64_t nothingHeard = -1;
std::int64_t lag = 0;

// Keeps every frame; the ear stands `lag` frames behind the newest.
class LaggingOutput : public AudioOutput {
public:
    void tickFrame(const double frame[2]) override
    {
        sent.push_back(frame[0]);
        sent.push_back(frame[1]);
        ++handed_;
    }
    double heardFrame(std::int64_t) override
    {
        return lag == nothingHeard ? 0.0 : static_cast<double>(std::max<std::int64_t>(0, handed_ - lag));
    }

private:
    std::int64_t handed_ = 0;
};

// 2023-11-14 22:13:20 UTC; names are read in UTC here.
constexpr std::time_t when = 1700000000;
const std::string stamp = "prismoth_20231114_221320";

struct Decoded {
    bool opened = false;
    int rate = 0, channels = 0, format = 0;
    std::vector<double> samples;  // interleaved
};

Decoded decode(const fs::path& path)
{
    Decoded d;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return d;
    d.opened = true;
    d.rate = info.samplerate;
    d.channels = info.channels;
    d.format = info.format;
    std::vector<double> buffer(2 * 4096);
    for (;;) {
        const sf_count_t got = sf_readf_double(file, buffer.data(), 4096);
        if (got <= 0)
            break;
        d.samples.insert(d.samples.end(), buffer.begin(), buffer.begin() + 2 * got);
    }
    sf_close(file);
    return d;
}

// The file read as a FLAC stream to its end, as a strict player reads it: whether every
// frame decoded, the checksum held (where one is given), and the sample counts.
struct StreamCheck {
    bool whole = false;
    int errors = 0;
    std::uint64_t headerSamples = 0;
    std::uint64_t decodedSamples = 0;
};

StreamCheck checkStream(const fs::path& path)
{
    StreamCheck c;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    FLAC__stream_decoder_set_md5_checking(decoder, true);
    const auto write = [](const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[],
                          void* data) {
        static_cast<StreamCheck*>(data)->decodedSamples += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto metadata = [](const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* data) {
        if (block->type == FLAC__METADATA_TYPE_STREAMINFO)
            static_cast<StreamCheck*>(data)->headerSamples = block->data.stream_info.total_samples;
    };
    const auto error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
        ++static_cast<StreamCheck*>(data)->errors;
    };
    if (FLAC__stream_decoder_init_file(decoder, path.c_str(), write, metadata, error, &c) ==
        FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        const bool read = FLAC__stream_decoder_process_until_end_of_stream(decoder);
        const bool ended = FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_END_OF_STREAM;
        // finish() checks the checksum.
        c.whole = FLAC__stream_decoder_finish(decoder) && read && ended && c.errors == 0;
    }
    FLAC__stream_decoder_delete(decoder);
    return c;
}

// Index of the first sample that differs from the expected ones by more than one 24-bit
// step (after the clipping the file applies); -1 when none does.
long firstMismatch(const std::vector<double>& decoded, const std::vector<double>& expected)
{
    const double step = 1.0 / 8388608.0;
    for (std::size_t i = 0; i < decoded.size() && i < expected.size(); ++i) {
        if (std::abs(decoded[i] - std::clamp(expected[i], -1.0, 1.0)) > step)
            return static_cast<long>(i);
    }
    return -1;
}

enum class Op {
    startRecording,  // R while not recording
    stopRecording,   // R while recording
    render,          // `count` blocks of music, as frames go by
    startMusic,      // a scene starts: a new one-second pre-roll
    stopMusic,       // its scene goes (F1 stops then starts the music)
    setLag,          // the ear is `count` frames behind the newest sent (nothingHeard)
    stallWrites,     // the disk stops answering the writer thread
    releaseWrites,   // and answers again
    awaitEnd,        // waits (5 s at most) for the recording to end by itself
};
struct Step {
    Op op;
    std::int64_t count = 0;
};

// What is in the world before the first step.
enum class World { plain, takenNames, unwritableFolder, fullDisk, smallRing, notOurs, noRoomForHeader,
                   noRoomForFrame, allNamesTaken };

// What each file holds: everything sent while it was recorded, only the ring's worth
// that fitted before the disk fell behind, a prefix (the disk filled up), or nothing, the
// file gone again.
enum class Holds { everything, ringOnly, prefix, removed };

struct Case {
    const char* label;
    World world;
    std::vector<Step> steps;
    std::vector<std::string> names;  // files made, in order
    Holds holds;
    const char* line;                // a stderr line expected besides start and stop, or ""
    mode_t umask = 022;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.label;
}

constexpr int smallRing = 4;
constexpr long fullDiskBytes = 60000;

class MusicRecorderTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        sent.clear();
        lag = 0;
        MusicGenerator::resetState();
        MusicGenerator::setOutputFactory(
            []() -> std::unique_ptr<AudioOutput> { return std::make_unique<LaggingOutput>(); });
    }
    void TearDown() override
    {
        releaseStall();
        MusicGenerator::stop();
        MusicGenerator::setFrameTap(nullptr);
        MusicGenerator::setOutputFactory(nullptr);
        setrlimit(RLIMIT_FSIZE, &savedLimit);
        std::signal(SIGXFSZ, SIG_DFL);
        umask(savedUmask);
    }
    void releaseStall()
    {
        if (!released) {
            released = true;
            release.set_value();
        }
    }

    ScratchDirectory scratch;
    fs::path folder = scratch.path();
    const LevelMeters* meters = nullptr;
    std::promise<void> release;
    std::shared_future<void> released_future = release.get_future().share();
    bool released = false;
    rlimit savedLimit{};
    mode_t savedUmask = umask(022);
};

TEST_P(MusicRecorderTest, FilesHoldWhatWasSent)
{
    const Case& c = GetParam();
    getrlimit(RLIMIT_FSIZE, &savedLimit);

    // The stall hook waits for the release, five seconds at most, so a frame side that
    // waited on the writer shows as slow rather than as a hang.
    std::atomic<bool> stalled{false};
    RecordingWriter::Options options;
    std::shared_future<void> gate = released_future;
    options.beforeWrite = [&stalled, gate] {
        if (stalled)
            gate.wait_for(std::chrono::seconds(5));
    };
    if (c.world == World::smallRing)
        options.queueBlocks = smallRing;

    fs::path taken, planted, target;
    switch (c.world) {
    case World::takenNames:
        taken = folder / (stamp + ".flac");
        planted = folder / (stamp + "_1.flac");
        target = folder / "elsewhere.txt";
        std::ofstream(taken) << "an earlier recording";
        std::ofstream(target) << "not ours";
        fs::create_symlink(target, planted);
        break;
    case World::unwritableFolder:
        folder = scratch.path() / "locked";
        fs::create_directory(folder);
        chmod(folder.c_str(), 0555);
        // Root writes anywhere it may; sysfs refuses new files even to root.
        if (access(folder.c_str(), W_OK) == 0)
            folder = "/sys";
        break;
    case World::fullDisk: {
        // A file size limit fails writes as a full disk does, part-way through a frame.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = savedLimit;
        limit.rlim_cur = fullDiskBytes;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        break;
    }
    case World::allNamesTaken:
        for (int n = 0; n < recordingNameTries; ++n)
            std::ofstream(folder / (n == 0 ? stamp + ".flac" : stamp + "_" + std::to_string(n) + ".flac"));
        break;
    // Too small a limit for the captured stderr: the writer's own measure of the disk.
    case World::noRoomForHeader:
        options.roomBytes = 20;
        break;
    case World::noRoomForFrame:
        options.roomBytes = 200;
        break;
    case World::plain:
    case World::smallRing:
    case World::notOurs:
        break;
    }

    umask(c.umask);
    MusicRecorder recorder(folder.string());
    recorder.setWriterOptions(options);
    if (c.world == World::notOurs)
        recorder.setUnavailable("the music playing is not ours");
    MusicGenerator::setFrameTap(&recorder);

    struct Segment {
        std::string name;
        std::int64_t begin = 0, end = -1;
    };
    std::vector<Segment> segments;
    std::chrono::steady_clock::duration stalledRendering{};

    // Where the ear is among the frames sent: behind the newest by the lag, not before
    // the present output's first frame, and not before the oldest frame the recorder
    // keeps; with no music playing, nothing is left to hear.
    bool playing = false;
    std::int64_t outputBegin = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> neverHeard;
    auto heardNow = [&] {
        if (!playing)
            return sentFrames();
        const std::int64_t heard =
            lag == nothingHeard ? outputBegin : std::max(outputBegin, sentFrames() - lag);
        return std::max(heard, sentFrames() - MusicRecorder::historyFrames);
    };
    // The frames sent in [begin, end) less those never heard, interleaved.
    auto heardBetween = [&](std::int64_t begin, std::int64_t end) {
        std::vector<double> frames;
        for (std::int64_t f = begin; f < end; ++f) {
            bool heard = true;
            for (const auto& range : neverHeard)
                heard = heard && (f < range.first || f >= range.second);
            if (heard) {
                frames.push_back(sent[2 * f]);
                frames.push_back(sent[2 * f + 1]);
            }
        }
        return frames;
    };

    testing::internal::CaptureStderr();
    for (const Step& step : c.steps) {
        switch (step.op) {
        case Op::startRecording:
            if (recorder.start(when))
                segments.push_back({recorder.lastName(), heardNow()});
            break;
        case Op::stopRecording:
            if (recorder.recording())
                segments.back().end = heardNow();
            recorder.stop();
            break;
        case Op::render: {
            const auto begun = std::chrono::steady_clock::now();
            for (int b = 0; b < step.count; ++b)
                MusicGenerator::renderBlock(meters);
            if (stalled)
                stalledRendering += std::chrono::steady_clock::now() - begun;
            break;
        }
        case Op::startMusic:
            outputBegin = sentFrames();
            playing = true;
            MusicGenerator::start(meters);
            break;
        case Op::stopMusic:
            neverHeard.emplace_back(heardNow(), sentFrames());
            playing = false;
            MusicGenerator::stop();
            break;
        case Op::setLag:
            lag = step.count;
            break;
        case Op::stallWrites:
            stalled = true;
            break;
        case Op::releaseWrites:
            releaseStall();
            break;
        case Op::awaitEnd:
            for (int i = 0; i < 500 && recorder.recording(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_FALSE(recorder.recording()) << c.label << ": the recording did not end";
            break;
        }
        if (!segments.empty() && segments.back().end < 0 && !recorder.recording())
            segments.back().end = sentFrames();
    }
    const std::int64_t sentAtEnd = sentFrames();
    MusicGenerator::renderBlock(meters);
    // The music goes on whatever became of the recording.
    EXPECT_EQ(sentFrames(), sentAtEnd + (playing ? 1024 : 0)) << c.label;
    releaseStall();
    EXPECT_TRUE(recorder.finishAll(std::chrono::seconds(10))) << c.label;
    MusicGenerator::setFrameTap(nullptr);
    setrlimit(RLIMIT_FSIZE, &savedLimit);
    const std::string err = testing::internal::GetCapturedStderr();

    ASSERT_EQ(segments.size(), c.names.size()) << c.label << "\n" << err;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const Segment& seg = segments[s];
        SCOPED_TRACE(std::string(c.label) + ", " + c.names[s]);
        EXPECT_EQ(fs::path(seg.name).filename().string(), c.names[s]);
        ASSERT_GE(seg.end, seg.begin);
        if (c.holds == Holds::removed) {
            EXPECT_FALSE(fs::exists(seg.name)) << "a file with nothing in it is left";
            continue;
        }
        struct stat st {};
        ASSERT_EQ(stat(seg.name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~c.umask) << "the mode follows the umask";
        const StreamCheck stream = checkStream(seg.name);
        EXPECT_TRUE(stream.whole) << stream.errors << " errors";
        EXPECT_EQ(stream.headerSamples, stream.decodedSamples) << "the header gives the length";
        const Decoded d = decode(seg.name);
        ASSERT_TRUE(d.opened) << sf_strerror(nullptr);
        EXPECT_EQ(d.rate, 22050);
        EXPECT_EQ(d.channels, 2);
        EXPECT_EQ(d.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
        const std::int64_t frames = static_cast<std::int64_t>(d.samples.size() / 2);
        const std::vector<double> heard = heardBetween(seg.begin, seg.end);
        const std::int64_t heardFrames = static_cast<std::int64_t>(heard.size() / 2);
        switch (c.holds) {
        case Holds::everything:
            EXPECT_EQ(frames, heardFrames);
            break;
        case Holds::ringOnly:
            EXPECT_EQ(frames, smallRing * 1024);
            EXPECT_GT(heardFrames, frames);
            break;
        case Holds::prefix:
            // At least a quarter of what fits under the limit (24-bit FLAC of this music
            // takes some 94 kB a second), and no more than was sent.
            EXPECT_GT(frames, 22050 * fullDiskBytes / 94000 / 4);
            EXPECT_LE(frames, heardFrames);
            break;
        case Holds::removed:
            break;
        }
        EXPECT_EQ(firstMismatch(d.samples, heard), -1);
    }
    // One line to start each file and one to stop each that was stopped, and no more
    // than the one expected line besides.
    const long lines = std::count(err.begin(), err.end(), '\n');
    const long starts = static_cast<long>(segments.size());
    long stops = 0;
    for (std::size_t p = 0; (p = err.find("recording stopped;", p)) != std::string::npos; ++p)
        ++stops;
    EXPECT_EQ(lines, starts + stops + (*c.line ? 1 : 0)) << c.label << "\n" << err;
    if (*c.line) {
        EXPECT_NE(err.find(c.line), std::string::npos) << c.label << "\n" << err;
    }

    if (c.world == World::takenNames) {
        std::ifstream in(taken);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, "an earlier recording");
        EXPECT_TRUE(fs::is_symlink(planted));
        std::ifstream t(target);
        std::string targetContent((std::istreambuf_iterator<char>(t)), std::istreambuf_iterator<char>());
        EXPECT_EQ(targetContent, "not ours");
    }
    if (c.world == World::allNamesTaken) {
        EXPECT_EQ(recorder.whyNot(), "cannot record: File exists");
        EXPECT_EQ(fs::file_size(folder / (stamp + ".flac")), 0u) << "a taken name is left alone";
    }
    if (c.world == World::unwritableFolder || c.world == World::notOurs || c.world == World::noRoomForHeader) {
        EXPECT_FALSE(fs::exists(folder / (stamp + ".flac")));
        // The screen's note says why in a few words.
        const char* why = c.world == World::notOurs          ? "nothing to record"
                          : c.world == World::noRoomForHeader ? "cannot record: No space left on device"
                                                              : "cannot record: ";
        EXPECT_EQ(recorder.whyNot().rfind(why, 0), 0u) << recorder.whyNot();
    }
    // The frame side went on while the writer was stalled for up to five seconds.
    EXPECT_LT(stalledRendering, std::chrono::seconds(2)) << c.label;
}

const std::string first = stamp + ".flac";

// The ear behind the newest frame sent at steady state: the output's lead of ten blocks
// and the server's buffer.
constexpr std::int64_t steadyLag = 10 * 1024 + 2048;

INSTANTIATE_TEST_SUITE_P(
    Cases, MusicRecorderTest,
    ::testing::Values(
        Case{"start and stop", World::plain,
             {{Op::startMusic}, {Op::render, 3}, {Op::startRecording}, {Op::render, 40},
              {Op::stopRecording}, {Op::render, 3}},
             {first}, Holds::everything, ""},
        Case{"recording from the start takes the pre-roll", World::plain,
             {{Op::startRecording}, {Op::startMusic}, {Op::render, 5}, {Op::stopRecording}},
             {first}, Holds::everything, ""},
        Case{"restart moves on to the next name", World::plain,
             {{Op::startMusic}, {Op::startRecording}, {Op::render, 10}, {Op::stopRecording},
              {Op::render, 4}, {Op::startRecording}, {Op::render, 7}, {Op::stopRecording}},
             {first, stamp + "_1.flac"}, Holds::everything, ""},
        Case{"taken name and planted link are passed over", World::takenNames,
             {{Op::startMusic}, {Op::startRecording}, {Op::render, 6}, {Op::stopRecording}},
             {stamp + "_2.flac"}, Holds::everything, ""},
        Case{"full screen toggle in the middle", World::plain,
             {{Op::startMusic}, {Op::startRecording}, {Op::render, 8}, {Op::stopMusic},
              {Op::startMusic}, {Op::render, 8}, {Op::stopRecording}},
             {first}, Holds::everything, ""},
        Case{"unwritable folder", World::unwritableFolder,
             {{Op::startMusic}, {Op::startRecording}, {Op::render, 5}, {Op::stopRecording}},
             {}, Holds::everything, "cannot record to"},
        Case{"full disk", World::fullDisk,
             {{Op::startMusic}, {Op::startRecording}, {Op::render, 40}, {Op::awaitEnd},
              {Op::render, 10}, {Op::stopRecording}},
             {first}, Holds::prefix, "cannot write the recording"},
        Case{"full disk: no room for the file's header", World::noRoomForHeader,
             {{Op::startMusic}, {Op::startRecording}, {Op::render, 10}, {Op::stopRecording}},
             {}, Holds::everything, "cannot record to"},
        Case{"full disk: no room for a frame", World::noRoomForFrame,
             {{Op::startMusic}, {Op::startRecording}, {Op::render, 10}, {Op::awaitEnd},
              {Op::stopRecording}},
             {first}, Holds::removed, "nothing was recorded, the file is removed"},
        Case{"every name taken", World::allNamesTaken,
             {{Op::startMusic}, {Op::startRecording}, {Op::render, 3}, {Op::stopRecording}},
             {}, Holds::everything, "no free name for a recording"},
        Case{"a file follows the umask", World::plain,
             {{Op::startMusic}, {Op::startRecording}, {Op::render, 5}, {Op::stopRecording}},
             {first}, Holds::everything, "", 002},
        Case{"a private umask", World::plain,
             {{Op::startMusic}, {Op::startRecording}, {Op::render, 5}, {Op::stopRecording}},
             {first}, Holds::everything, "", 077},
        Case{"stalled write, caught up", World::plain,
             {{Op::startMusic}, {Op::startRecording}, {Op::stallWrites}, {Op::render, 60},
              {Op::releaseWrites}, {Op::render, 5}, {Op::stopRecording}},
             {first}, Holds::everything, ""},
        Case{"stalled write, ring full", World::smallRing,
             {{Op::startMusic}, {Op::startRecording}, {Op::stallWrites}, {Op::render, 12},
              {Op::releaseWrites}, {Op::render, 2}, {Op::stopRecording}},
             {first}, Holds::ringOnly, "the disk fell 0.2 s of music behind"},
        Case{"steady state: from the frame heard at R to the one heard at the second R",
             World::plain,
             {{Op::startMusic}, {Op::setLag, steadyLag}, {Op::render, 60}, {Op::startRecording},
              {Op::render, 40}, {Op::stopRecording}, {Op::render, 3}},
             {first}, Holds::everything, ""},
        Case{"start-up: R while the pre-roll plays", World::plain,
             {{Op::startMusic}, {Op::render, 2}, {Op::setLag, 22050 + 2048 - 6615},
              {Op::startRecording}, {Op::setLag, steadyLag}, {Op::render, 40},
              {Op::stopRecording}},
             {first}, Holds::everything, ""},
        Case{"start-up: R before anything is heard takes the first frame", World::plain,
             {{Op::setLag, nothingHeard}, {Op::startMusic}, {Op::render, 3}, {Op::startRecording},
              {Op::render, 5}, {Op::setLag, steadyLag}, {Op::render, 30}, {Op::stopRecording}},
             {first}, Holds::everything, ""},
        Case{"recording from the start with the ear behind", World::plain,
             {{Op::setLag, nothingHeard}, {Op::startRecording}, {Op::startMusic}, {Op::render, 5},
              {Op::setLag, steadyLag}, {Op::render, 30}, {Op::stopRecording}},
             {first}, Holds::everything, ""},
        Case{"full screen toggle leaves out what was queued", World::plain,
             {{Op::setLag, steadyLag}, {Op::startMusic}, {Op::render, 30}, {Op::startRecording},
              {Op::render, 20}, {Op::stopMusic}, {Op::startMusic}, {Op::render, 30},
              {Op::stopRecording}},
             {first}, Holds::everything, ""},
        Case{"music stopped before the first R was heard", World::plain,
             {{Op::setLag, nothingHeard}, {Op::startMusic}, {Op::startRecording}, {Op::render, 3},
              {Op::stopMusic}, {Op::startMusic}, {Op::setLag, steadyLag}, {Op::render, 30},
              {Op::stopRecording}},
             {first}, Holds::everything, ""},
        Case{"the end of the program: the music stops, then the recording", World::plain,
             {{Op::setLag, steadyLag}, {Op::startMusic}, {Op::render, 30}, {Op::startRecording},
              {Op::render, 20}, {Op::stopMusic}, {Op::stopRecording}},
             {first}, Holds::everything, ""},
        Case{"the ear further behind than the frames kept", World::plain,
             {{Op::startMusic}, {Op::render, 120}, {Op::setLag, 5 * 22050}, {Op::startRecording},
              {Op::render, 20}, {Op::stopRecording}},
             {first}, Holds::everything, ""},
        Case{"nothing of ours to record", World::notOurs,
             {{Op::startMusic}, {Op::startRecording}, {Op::render, 3}, {Op::stopRecording}},
             {}, Holds::everything, "nothing to record: the music playing is not ours"}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name;
        for (const char* p = info.param.label; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

}  // namespace
