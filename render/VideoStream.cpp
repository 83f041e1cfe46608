// See VideoStream.h. libavcodec for the encoder; the colour conversion is our own.
#include "render/VideoStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <thread>
#include <vector>

#include "render/AvError.h"
#include "render/YuvConversion.h"

namespace {

// Settings per encoder. x264's superfast keeps its share of two cores small (veryfast took
// a quarter more CPU time here for the same speed, drawing being the limit); CRF 20 holds
// the swarm's fine edges. VP9 in its real-time mode, rows in parallel.
void encoderOptions(const char* encoder, AVDictionary** options)
{
    if (std::string(encoder) == "libx264") {
        av_dict_set(options, "preset", "superfast", 0);
        av_dict_set(options, "crf", "20", 0);
    } else if (std::string(encoder) == "libvpx-vp9") {
        av_dict_set(options, "deadline", "realtime", 0);
        av_dict_set(options, "cpu-used", "8", 0);
        av_dict_set(options, "row-mt", "1", 0);
        av_dict_set(options, "crf", "30", 0);
        av_dict_set(options, "b", "0", 0);
    }
}

}  // namespace

VideoStream::~VideoStream()
{
    av_frame_free(&frame_);
}

bool VideoStream::open(AVFormatContext* file, const VideoFormat& format, int width, int height,
                       int fps, std::string& error)
{
    // 4:2:0 halves both sides, so only even sizes have whole chroma samples.
    if (width % 2 || height % 2) {
        error = std::to_string(width) + "x" + std::to_string(height) + " cannot be encoded as " +
                format.videoName + " in yuv420p, which takes even widths and heights only";
        return false;
    }
    if (!stream_.create(file, format.videoEncoder, "picture", error))
        return false;
    AVCodecContext* c = stream_.context();
    c->width = width;
    c->height = height;
    c->time_base = AVRational{1, fps};
    c->framerate = AVRational{fps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = 2 * fps;
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    AVDictionary* options = nullptr;
    encoderOptions(format.videoEncoder, &options);
    const bool opened = stream_.open(&options, error);
    av_dict_free(&options);
    if (!opened)
        return false;
    stream_.stream()->avg_frame_rate = AVRational{fps, 1};

    frame_ = av_frame_alloc();
    if (!frame_) {
        error = "out of memory for the picture";
        return false;
    }
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = width;
    frame_->height = height;
    const int status = av_frame_get_buffer(frame_, 0);
    if (status < 0) {
        error = "out of memory for the picture: " + avErrorText(status);
        return false;
    }
    width_ = width;
    height_ = height;
    // Half the cores: the renderer and the encoder need the rest.
    bands_ = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    return true;
}

bool VideoStream::write(const std::uint8_t* rgba, std::string& error)
{
    // The encoder may still hold the last frame's buffer.
    const int status = av_frame_make_writable(frame_);
    if (status < 0) {
        error = "out of memory for the picture: " + avErrorText(status);
        return false;
    }
    const YuvPlanes planes{{frame_->data[0], frame_->data[1], frame_->data[2]},
                           {frame_->linesize[0], frame_->linesize[1], frame_->linesize[2]}};
    // In bands on threads of their own where there are cores to spare: at 1920x1080 the
    // conversion is most of this thread's work, and this thread sets the pace.
    std::vector<std::thread> helpers;
    const int rows = (height_ / bands_ + 1) & ~1;
    for (int band = 1; band < bands_; ++band) {
        const int first = std::min(height_, band * rows), end = std::min(height_, first + rows);
        if (first < end)
            helpers.emplace_back(rgbaToYuv420, rgba, width_, height_, planes, first, end);
    }
    rgbaToYuv420(rgba, width_, height_, planes, 0, std::min(height_, rows));
    for (std::thread& helper : helpers)
        helper.join();
    frame_->pts = frames_++;
    return stream_.send(frame_, error);
}

bool VideoStream::finish(std::string& error)
{
    return stream_.send(nullptr, error);
}
