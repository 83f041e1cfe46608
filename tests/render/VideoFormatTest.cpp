#include "render/VideoFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VideoFormat, ExtensionsAndWhatTheyHold)
{
    struct Case {
        const char* path;
        const char* muxer;  // null: no format
        const char* video;
        const char* audio;
    } cases[] = {
        {"clip.mp4", "mp4", "libx264", "aac"},
        {"CLIP.MP4", "mp4", "libx264", "aac"},
        {"a/b.c/clip.webm", "webm", "libvpx-vp9", "libopus"},
        {"/tmp/x.Mkv", "matroska", "libx264", "flac"},
        {"clip.mp4.part", nullptr, nullptr, nullptr},
        {"clip", nullptr, nullptr, nullptr},
        {"clip.", nullptr, nullptr, nullptr},
        {"clip.avi", nullptr, nullptr, nullptr},
        {"clip.mp", nullptr, nullptr, nullptr},
        // A name that is all extension is a hidden file without one.
        {".mp4", nullptr, nullptr, nullptr},
        {"dir/.mkv", nullptr, nullptr, nullptr},
        {"dir.mp4/clip", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const VideoFormat* format = videoFormatFor(c.path);
        if (!c.muxer) {
            EXPECT_EQ(format, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(format, nullptr) << c.path;
        EXPECT_STREQ(format->muxer, c.muxer) << c.path;
        EXPECT_STREQ(format->videoEncoder, c.video) << c.path;
        EXPECT_STREQ(format->audioEncoder, c.audio) << c.path;
    }
    // Opus takes 48 kHz only; the index of an .mp4 goes first so it plays while loading.
    EXPECT_EQ(videoFormatFor("a.webm")->audioRate, 48000);
    EXPECT_TRUE(videoFormatFor("a.mp4")->faststart);
}

TEST(VideoFormat, TheListNamesEveryExtension)
{
    EXPECT_EQ(videoFormatList(), ".mp4 (H.264 + AAC), .webm (VP9 + Opus), .mkv (H.264 + FLAC)");
}

}  // namespace
