#include "render/DescriptorIo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

#include "render/MediaWriter.h"
#include "tests/support/ScratchDirectory.h"

namespace {

std::string contents(const char* path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a muxer does with its file: writes, goes back to fill in a size, and reads the
// file again through a second context, each with a position of its own.
TEST(DescriptorIo, WritesSeeksAndReadsBackAsAMuxerDoes)
{
    ScratchDirectory scratch;
    const int fd = open("clip", O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    AVIOContext* writer = openDescriptorIo(fd, true);
    ASSERT_NE(writer, nullptr);
    avio_write(writer, reinterpret_cast<const unsigned char*>("0000body"), 8);
    EXPECT_EQ(avio_seek(writer, 0, SEEK_SET), 0);
    avio_write(writer, reinterpret_cast<const unsigned char*>("size"), 4);
    EXPECT_EQ(avio_seek(writer, 8, SEEK_SET), 8);
    avio_write(writer, reinterpret_cast<const unsigned char*>("tail"), 4);
    avio_flush(writer);
    EXPECT_EQ(avio_size(writer), 12);

    AVIOContext* reader = openDescriptorIo(fd, false);
    ASSERT_NE(reader, nullptr);
    // The size as the file has it, which a reader asks of the descriptor.
    EXPECT_EQ(avio_size(reader), 12);
    struct Step {
        long long seek;
        int whence;
        long long position;  // after the seek
        const char* read;    // the next four bytes
    } steps[] = {
        {0, SEEK_SET, 0, "size"},
        {4, SEEK_SET, 4, "body"},
        {-4, SEEK_CUR, 4, "body"},
        {0, SEEK_CUR, 8, "tail"},
        {-12, SEEK_CUR, 0, "size"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(avio_seek(reader, s.seek, s.whence), s.position) << s.seek << " " << s.whence;
        char got[5] = {};
        EXPECT_EQ(avio_read(reader, reinterpret_cast<unsigned char*>(got), 4), 4) << s.read;
        EXPECT_STREQ(got, s.read);
    }
    EXPECT_LT(avio_seek(reader, -20, SEEK_SET), 0) << "before the start";
    unsigned char past[4];
    avio_seek(reader, 12, SEEK_SET);
    EXPECT_EQ(avio_read(reader, past, 4), AVERROR_EOF);
    EXPECT_EQ(closeDescriptorIo(&reader), 0);
    // The writer's position was its own: it goes on at the end.
    avio_write(writer, reinterpret_cast<const unsigned char*>("!"), 1);
    EXPECT_EQ(closeDescriptorIo(&writer), 0);
    EXPECT_EQ(writer, nullptr);
    // The descriptor stays open and the caller's.
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    close(fd);
    EXPECT_EQ(contents("clip"), "sizebodytail!");
}

// Seeks beyond what a context holds in its buffer reach the descriptor, the start of
// the file among them.
TEST(DescriptorIo, FarSeeksReachTheFile)
{
    ScratchDirectory scratch;
    const int fd = open("clip", O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    std::string data(300000, '\0');
    for (std::size_t k = 0; k < data.size(); ++k)
        data[k] = static_cast<char>('a' + (k / 1000) % 26);
    AVIOContext* writer = openDescriptorIo(fd, true);
    ASSERT_NE(writer, nullptr);
    avio_write(writer, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    // A size filled in at the start once the rest is written, as containers do.
    EXPECT_EQ(avio_seek(writer, 0, SEEK_SET), 0);
    avio_write(writer, reinterpret_cast<const unsigned char*>("SIZE"), 4);
    EXPECT_EQ(closeDescriptorIo(&writer), 0);
    data.replace(0, 4, "SIZE");

    AVIOContext* reader = openDescriptorIo(fd, false);
    ASSERT_NE(reader, nullptr);
    for (long long at : {250000LL, 4LL, 0LL, 150000LL, 299996LL, 0LL}) {
        ASSERT_EQ(avio_seek(reader, at, SEEK_SET), at);
        char got[5] = {};
        ASSERT_EQ(avio_read(reader, reinterpret_cast<unsigned char*>(got), 4), 4) << at;
        EXPECT_EQ(std::string(got), data.substr(static_cast<std::size_t>(at), 4)) << at;
    }
    closeDescriptorIo(&reader);
    close(fd);
}

TEST(DescriptorIo, AWriteThatFailsIsTheContextsError)
{
    ScratchDirectory scratch;
    std::ofstream("clip") << "";
    const int fd = open("clip", O_RDONLY);
    ASSERT_GE(fd, 0);
    AVIOContext* writer = openDescriptorIo(fd, true);
    ASSERT_NE(writer, nullptr);
    avio_write(writer, reinterpret_cast<const unsigned char*>("data"), 4);
    EXPECT_EQ(closeDescriptorIo(&writer), AVERROR(EBADF));
    close(fd);
}

// A writer whose open fails early (a size the codec refuses) closes nothing of anyone
// else's, the standard descriptors least of all.
TEST(DescriptorIo, AWriterThatNeverOpenedClosesNothing)
{
    ScratchDirectory scratch;
    const int probe = open("/dev/null", O_RDONLY);
    ASSERT_GE(probe, 0);
    {
        MediaWriter writer;
        EXPECT_FALSE(writer.open("clip.mp4", *videoFormatFor("clip.mp4"), MediaSettings{65, 48, 25, 48000, 2}));
    }
    for (int fd : {0, 1, 2, probe})
        EXPECT_NE(fcntl(fd, F_GETFD), -1) << fd;
    close(probe);
}

}  // namespace
