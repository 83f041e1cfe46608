#include "render/MediaWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "tests/support/ScratchDirectory.h"

namespace {

// The sound packets' durations as the file's demuxer gives them, in stream time-base units.
std::vector<std::int64_t> soundPackets(const std::string& path)
{
    std::vector<std::int64_t> durations;
    AVFormatContext* file = nullptr;
    if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0)
        return durations;
    avformat_find_stream_info(file, nullptr);
    const int sound = av_find_best_stream(file, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(file, packet) >= 0) {
        if (packet->stream_index == sound)
            durations.push_back(packet->duration);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&file);
    return durations;
}

// Sound at any rate and channel count, handed in in uneven pieces, reaches the encoder
// whole: every sample resampled comes out (the resampler's tail too), in frames of the
// encoder's one size, only the last one shorter.
TEST(MediaWriter, TheWholeSoundInFramesOfTheEncodersSize)
{
    av_log_set_level(AV_LOG_QUIET);
    ScratchDirectory scratch;
    struct Case {
        const char* name;
        int rate, channels;
        long frames;
        int fileRate;
    } cases[] = {
        {"a.mp4", 22050, 2, 22050 * 3 / 2 + 17, 48000},
        {"b.webm", 22050, 2, 33333, 48000},
        {"c.mkv", 22050, 2, 30001, 22050},
        {"d.mp4", 44100, 1, 50000, 48000},
        {"e.webm", 48000, 6, 70001, 48000},
        {"f.mkv", 96000, 3, 100003, 96000},
    };
    for (const Case& c : cases) {
        const std::string path = (scratch.path() / c.name).string();
        MediaWriter writer;
        MediaSettings settings{64, 48, 25, c.rate, c.channels};
        ASSERT_TRUE(writer.open(path, *videoFormatFor(path), settings)) << c.name << ": " << writer.error();
        const std::vector<std::uint8_t> frame(64 * 48 * 4, 90);
        std::vector<float> sound;
        long given = 0;
        for (int piece = 0; given < c.frames; ++piece) {
            const long n = std::min<long>(c.frames - given, 100 + (piece * 7919) % 3000);
            sound.assign(static_cast<std::size_t>(n) * c.channels, 0.0f);
            for (long i = 0; i < n * c.channels; ++i)
                sound[i] = 0.3f * static_cast<float>(std::sin(0.01 * static_cast<double>(given * c.channels + i)));
            ASSERT_TRUE(writer.writeSound(sound.data(), n)) << writer.error();
            given += n;
            ASSERT_TRUE(writer.writeFrame(frame.data())) << writer.error();
        }
        ASSERT_TRUE(writer.finish()) << c.name << ": " << writer.error();
        EXPECT_EQ(writer.soundRate(), c.fileRate) << c.name;
        const double expected = static_cast<double>(c.frames) * c.fileRate / c.rate;
        EXPECT_LE(std::abs(static_cast<double>(writer.soundSamples()) - expected), 1.0)
            << c.name << ": " << writer.soundSamples() << " samples for " << expected;

        const std::vector<std::int64_t> packets = soundPackets(path);
        ASSERT_GE(packets.size(), 3u) << c.name;
        // The first may carry the encoder's priming, the last is the rest.
        for (std::size_t i = 1; i + 1 < packets.size(); ++i)
            EXPECT_EQ(packets[i], packets[1]) << c.name << " packet " << i;
        EXPECT_LE(packets.back(), packets[1]) << c.name;
    }
}

TEST(MediaWriter, RefusesSizesTheEncoderCannotTake)
{
    av_log_set_level(AV_LOG_QUIET);
    ScratchDirectory scratch;
    for (const char* name : {"odd.mp4", "odd.webm", "odd.mkv"}) {
        const std::string path = (scratch.path() / name).string();
        MediaWriter writer;
        EXPECT_FALSE(writer.open(path, *videoFormatFor(path), MediaSettings{65, 48, 25, 22050, 2})) << name;
        EXPECT_NE(writer.error().find("65x48 cannot be encoded"), std::string::npos) << writer.error();
    }
}

}  // namespace
