// See DescriptorIo.h.
#include "render/DescriptorIo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace {

// Adapts a file descriptor to libavformat's read, write and seek callbacks. Each context owns a
// Descriptor whose position the callbacks hand to pread and pwrite and then advance, so the
// kernel's own file offset plays no part. openDescriptorIo allocates the buffer and the
// Descriptor; closeDescriptorIo flushes a writer, then frees both.
struct Descriptor {
    int fd;
    std::int64_t position;
};

constexpr int bufferSize = 64 * 1024;

int readPacket(void* opaque, std::uint8_t* buffer, int size)
{
    auto* file = static_cast<Descriptor*>(opaque);
    for (;;) {
        const ssize_t got = pread(file->fd, buffer, static_cast<std::size_t>(size), file->position);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return AVERROR(errno);
        if (got == 0)
            return AVERROR_EOF;
        file->position += got;
        return static_cast<int>(got);
    }
}

int writePacket(void* opaque, std::uint8_t* buffer, int size)
{
    auto* file = static_cast<Descriptor*>(opaque);
    int done = 0;
    // pwrite may take only part of the data: if 40000 of 65536 bytes go out, the next round writes
    // the other 25536.
    while (done < size) {
        const ssize_t put = pwrite(file->fd, buffer + done, static_cast<std::size_t>(size - done), file->position);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return AVERROR(errno);
        // No progress counts as an error, or the loop would never end.
        if (put == 0)
            return AVERROR(EIO);
        done += static_cast<int>(put);
        file->position += put;
    }
    return done;
}

// avio_seek hands on absolute positions only (SEEK_SET), and asks the size with
// AVSEEK_SIZE.
std::int64_t seekTo(void* opaque, std::int64_t offset, int whence)
{
    auto* file = static_cast<Descriptor*>(opaque);
    if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) {
        struct stat info {};
        return fstat(file->fd, &info) == 0 ? info.st_size : AVERROR(errno);
    }
    if ((whence & ~AVSEEK_FORCE) != SEEK_SET || offset < 0)
        return AVERROR(EINVAL);
    // No system call is needed: the next pread or pwrite starts from here.
    file->position = offset;
    return offset;
}

}  // namespace

AVIOContext* openDescriptorIo(int fd, bool write)
{
    auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
    auto* file = new Descriptor{fd, 0};
    AVIOContext* io = buffer ? avio_alloc_context(buffer, bufferSize, write ? 1 : 0, file,
                                                  write ? nullptr : readPacket,
                                                  write ? writePacket : nullptr, seekTo)
                             : nullptr;
    // Without a context nothing else owns these two; av_free accepts null.
    if (!io) {
        av_free(buffer);
        delete file;
    }
    return io;
}

int closeDescriptorIo(AVIOContext** io)
{
    if (!*io)
        return 0;
    if ((*io)->write_flag)
        avio_flush(*io);
    // Read after the flush, which can itself set the error, and before the context is freed.
    const int error = (*io)->error;
    delete static_cast<Descriptor*>((*io)->opaque);
    // Freed through the context, since libavformat may have replaced the buffer it was given.
    av_freep(&(*io)->buffer);
    avio_context_free(io);
    return error < 0 ? error : 0;
}
