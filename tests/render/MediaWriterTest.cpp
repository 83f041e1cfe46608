#include "render/MediaWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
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

// Raises each channel's largest sample, as a fraction of full scale, by a decoded frame's.
void raisePeaks(const AVFrame* frame, std::vector<float>& peaks)
{
    const AVSampleFormat format = static_cast<AVSampleFormat>(frame->format);
    const int channels = static_cast<int>(peaks.size());
    const bool planar = av_sample_fmt_is_planar(format);
    const int count = frame->nb_samples * (planar ? 1 : channels);
    for (int p = 0; p < (planar ? channels : 1); ++p) {
        const std::uint8_t* data = frame->extended_data[p];
        for (int i = 0; i < count; ++i) {
            float value = 0.0f;
            switch (av_get_packed_sample_fmt(format)) {
            case AV_SAMPLE_FMT_FLT: value = reinterpret_cast<const float*>(data)[i]; break;
            case AV_SAMPLE_FMT_S16: value = reinterpret_cast<const std::int16_t*>(data)[i] / 32768.0f; break;
            case AV_SAMPLE_FMT_S32: value = static_cast<float>(reinterpret_cast<const std::int32_t*>(data)[i] / 2147483648.0); break;
            default: value = 1e9f;  // a format this reading does not know fails the checks
            }
            float& peak = peaks[planar ? p : i % channels];
            peak = std::max(peak, std::abs(value));
        }
    }
}

// The sound as a player hears it: the file's sound stream decoded. The decoder drops the
// encoder's priming where the file says so; a container that keeps time in samples also
// says, by the last packet's duration, where the last frame's padding begins. Its
// samples per channel, its channels and its largest sample.
struct Heard {
    std::int64_t samples = -1;
    int channels = 0;
    float peak = 0.0f;
    std::vector<float> peaks;  // each channel's
};

Heard hear(const std::string& path)
{
    Heard heard;
    AVFormatContext* file = nullptr;
    if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0)
        return heard;
    avformat_find_stream_info(file, nullptr);
    const AVCodec* codec = nullptr;
    const int sound = av_find_best_stream(file, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    AVCodecContext* decoder = sound >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    if (decoder && avcodec_parameters_to_context(decoder, file->streams[sound]->codecpar) >= 0 &&
        avcodec_open2(decoder, codec, nullptr) >= 0) {
        const AVRational clock = file->streams[sound]->time_base;
        const bool inSamples = clock.num == 1 && clock.den == decoder->sample_rate;
        heard.samples = 0;
        heard.channels = decoder->ch_layout.nb_channels;
        heard.peaks.assign(static_cast<std::size_t>(heard.channels), 0.0f);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        auto drain = [&] {
            while (avcodec_receive_frame(decoder, frame) >= 0) {
                std::int64_t samples = frame->nb_samples;
                if (inSamples && frame->pkt_duration > 0)
                    samples = std::min<std::int64_t>(samples, frame->pkt_duration);
                heard.samples += samples;
                raisePeaks(frame, heard.peaks);
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(file, packet) >= 0) {
            if (packet->stream_index == sound && avcodec_send_packet(decoder, packet) >= 0)
                drain();
            av_packet_unref(packet);
        }
        avcodec_send_packet(decoder, nullptr);
        drain();
        for (float peak : heard.peaks)
            heard.peak = std::max(heard.peak, peak);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    avcodec_free_context(&decoder);
    avformat_close_input(&file);
    return heard;
}

// Sound at any rate and channel count, handed in in uneven pieces, reaches the file
// whole: every sample resampled is in it (the resampler's tail too), in frames of the
// encoder's one size, only the last one shorter. Counts of channels with no usual layout
// are mixed down to their mean.
TEST(MediaWriter, TheWholeSoundInFramesOfTheEncodersSize)
{
    av_log_set_level(AV_LOG_QUIET);
    ScratchDirectory scratch;
    struct Case {
        const char* name;
        int rate, channels;
        long frames;
        int fileRate;
        int slack;    // samples: an MP4 keeps its length in milliseconds, to the nearest
        double peak;  // the file's largest sample, where the mix decides it: to the
                      // bit in FLAC, give or take the lossy encoders' ripple
    } cases[] = {
        {"a.mp4", 22050, 2, 22050 * 3 / 2 + 17, 48000, 24, 0},
        {"b.webm", 22050, 2, 33333, 48000, 1, 0},
        {"c.mkv", 22050, 2, 30001, 22050, 1, 0},
        {"d.mp4", 44100, 1, 50000, 48000, 24, 0},
        {"e.webm", 48000, 6, 70001, 48000, 1, 0},
        {"f.mkv", 96000, 3, 100003, 96000, 1, 0},
        {"g.mkv", 44100, 9, 40000, 44100, 1, 0.3},
        {"h.webm", 48000, 10, 30011, 48000, 1, 0.3},
        {"i.mp4", 48000, 12, 30011, 48000, 24, 0.3},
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
        const Heard heard = hear(path);
        EXPECT_EQ(heard.channels, 2) << c.name;
        EXPECT_LE(std::abs(static_cast<double>(heard.samples) - expected), c.slack)
            << c.name << ": " << heard.samples << " samples for " << expected;
        // Heard at all; where every channel carries about the same sine, at its own level.
        EXPECT_GT(heard.peak, 0.1f) << c.name;
        if (c.peak > 0) {
            const bool lossless = std::string(c.name).find(".mkv") != std::string::npos;
            EXPECT_NEAR(heard.peak, c.peak, lossless ? 0.002 : 0.05) << c.name;
        }

        const std::vector<std::int64_t> packets = soundPackets(path);
        ASSERT_GE(packets.size(), 3u) << c.name;
        // The first may carry the encoder's priming, the last is the rest.
        for (std::size_t i = 1; i + 1 < packets.size(); ++i)
            EXPECT_EQ(packets[i], packets[1]) << c.name << " packet " << i;
        EXPECT_LE(packets.back(), packets[1]) << c.name;
    }
}

// Where a song's layout is known, its sides stay apart: a sound on the left only is
// heard on the left; where it is not, every channel goes to both sides.
TEST(MediaWriter, SongsKeepTheirSidesWhereTheyAreKnown)
{
    av_log_set_level(AV_LOG_QUIET);
    ScratchDirectory scratch;
    struct Case {
        int channels, loud;
        bool leftOnly;
    } cases[] = {
        {2, 0, true}, {4, 0, true}, {6, 0, true}, {8, 0, true}, {8, 6, true}, {9, 0, false}, {12, 0, false},
    };
    const long frames = 24000;
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.channels) + " channels, channel " + std::to_string(c.loud);
        const std::string path = (scratch.path() / (std::to_string(c.channels) + "-" + std::to_string(c.loud) + ".mkv")).string();
        MediaWriter writer;
        ASSERT_TRUE(writer.open(path, *videoFormatFor(path), MediaSettings{64, 48, 25, 48000, c.channels}))
            << name << ": " << writer.error();
        std::vector<float> sound(static_cast<std::size_t>(frames) * c.channels, 0.0f);
        for (long i = 0; i < frames; ++i)
            sound[static_cast<std::size_t>(i) * c.channels + c.loud] = 0.5f * static_cast<float>(std::sin(0.05 * i));
        ASSERT_TRUE(writer.writeSound(sound.data(), frames)) << writer.error();
        const std::vector<std::uint8_t> frame(64 * 48 * 4, 90);
        ASSERT_TRUE(writer.writeFrame(frame.data())) << writer.error();
        ASSERT_TRUE(writer.finish()) << name << ": " << writer.error();
        const Heard heard = hear(path);
        ASSERT_EQ(heard.peaks.size(), 2u) << name;
        EXPECT_GT(heard.peaks[0], 0.02f) << name;
        if (c.leftOnly)
            EXPECT_LT(heard.peaks[1], 0.001f) << name << ": " << heard.peaks[1] << " on the right";
        else
            EXPECT_NEAR(heard.peaks[1], heard.peaks[0], 0.001f) << name;
    }
}

std::size_t openDescriptors()
{
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

// A video given up halfway (an error, a stop) lets go of all it holds: its file and its
// writer over it; the sanitizer build sees what is left behind.
TEST(MediaWriter, AnAbandonedVideoLetsGoOfItsFile)
{
    av_log_set_level(AV_LOG_QUIET);
    ScratchDirectory scratch;
    const std::size_t before = openDescriptors();
    for (const char* name : {"given-up.mp4", "given-up.webm", "given-up.mkv"}) {
        const std::string path = (scratch.path() / name).string();
        {
            MediaWriter writer;
            ASSERT_TRUE(writer.open(path, *videoFormatFor(path), MediaSettings{64, 48, 25, 22050, 2}))
                << name << ": " << writer.error();
            const std::vector<float> sound(2 * 3000, 0.1f);
            ASSERT_TRUE(writer.writeSound(sound.data(), 3000)) << writer.error();
            const std::vector<std::uint8_t> frame(64 * 48 * 4, 90);
            ASSERT_TRUE(writer.writeFrame(frame.data())) << writer.error();
        }
        EXPECT_EQ(openDescriptors(), before) << name;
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
