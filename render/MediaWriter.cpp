// See MediaWriter.h. libavformat for the container, writing through a descriptor of our
// own.
#include "render/MediaWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

#include "render/AvError.h"
#include "render/DescriptorIo.h"

namespace {

// The muxer reopens its file to read it back (moving the index to the front): it gets
// a reader over the same descriptor, never the name taken as a URL.
int reopenForReading(AVFormatContext* file, AVIOContext** io, const char*, int flags, AVDictionary**)
{
    if (flags & AVIO_FLAG_WRITE)
        return AVERROR(EPERM);
    *io = openDescriptorIo(*static_cast<int*>(file->opaque), false);
    return *io ? 0 : AVERROR(ENOMEM);
}

int closeReader(AVFormatContext*, AVIOContext* io)
{
    return closeDescriptorIo(&io);
}

}  // namespace

MediaWriter::~MediaWriter()
{
    if (file_) {
        closeDescriptorIo(&file_->pb);
        avformat_free_context(file_);
    }
    if (fd_ >= 0)
        close(fd_);
}

bool MediaWriter::open(const std::string& path, const VideoFormat& format, const MediaSettings& settings)
{
    int status = avformat_alloc_output_context2(&file_, nullptr, format.muxer, path.c_str());
    if (status < 0 || !file_) {
        error_ = std::string("this FFmpeg cannot write ") + format.muxer + " files";
        return false;
    }
    if (!video_.open(file_, format, settings.width, settings.height, settings.fps, error_) ||
        !audio_.open(file_, format, settings.audioRate, settings.audioChannels, error_))
        return false;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) {
        error_ = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    file_->pb = openDescriptorIo(fd_, true);
    if (!file_->pb) {
        error_ = "out of memory for " + path;
        return false;
    }
    file_->opaque = &fd_;
    file_->io_open = reopenForReading;
    file_->io_close2 = closeReader;
    AVDictionary* options = nullptr;
    if (format.faststart)
        av_dict_set(&options, "movflags", "+faststart", 0);
    status = avformat_write_header(file_, &options);
    av_dict_free(&options);
    if (status < 0) {
        error_ = "cannot write the video's header: " + avErrorText(status);
        return false;
    }
    headerWritten_ = true;
    return true;
}

bool MediaWriter::writeFrame(const std::uint8_t* rgba)
{
    return video_.write(rgba, error_);
}

bool MediaWriter::writeSound(const float* samples, long frames)
{
    return audio_.write(samples, frames, error_);
}

bool MediaWriter::finish()
{
    if (!headerWritten_ || !video_.finish(error_) || !audio_.finish(error_))
        return false;
    int status = av_write_trailer(file_);
    if (status < 0) {
        error_ = "cannot finish the video: " + avErrorText(status);
        return false;
    }
    // The last buffered bytes reach the file here; a full disk may show only now.
    status = closeDescriptorIo(&file_->pb);
    const int closed = close(fd_);
    fd_ = -1;
    if (status >= 0 && closed != 0)
        status = AVERROR(errno);
    if (status < 0) {
        error_ = "cannot write the video: " + avErrorText(status);
        return false;
    }
    return true;
}
