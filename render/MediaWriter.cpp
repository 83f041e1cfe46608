// See MediaWriter.h. libavformat for the container and its file.
#include "render/MediaWriter.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "render/AvError.h"

MediaWriter::~MediaWriter()
{
    if (file_) {
        if (file_->pb)
            avio_closep(&file_->pb);
        avformat_free_context(file_);
    }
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
    status = avio_open(&file_->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (status < 0) {
        error_ = "cannot write " + path + ": " + avErrorText(status);
        return false;
    }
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
    status = file_->pb->error;
    if (status >= 0)
        status = avio_closep(&file_->pb);
    if (status < 0) {
        error_ = "cannot write the video: " + avErrorText(status);
        return false;
    }
    return true;
}
