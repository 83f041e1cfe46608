// FFmpeg's error codes in a user's words: a full disk and a file too large say so, any
// other code keeps FFmpeg's own words.
#include "render/AvError.h"

#include <gtest/gtest.h>

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace {

TEST(AvError, FullDiskAndTooLargeAreToldPlainlyTheRestInFfmpegsWords)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {AVERROR(ENOSPC), "the disk is full"},
        {AVERROR(EFBIG), "the file grew beyond what may be written"},
        {AVERROR(EINVAL), "Invalid argument"},
        {AVERROR(EACCES), "Permission denied"},
        {AVERROR_EOF, "End of file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(avErrorText(c.code), c.text) << c.code;
}

}  // namespace
