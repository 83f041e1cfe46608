// See EncodedStream.h. libavcodec's send/receive loop and libavformat's interleaving writer.
#include "render/EncodedStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "render/AvError.h"

// Carries frames through one encoder into a shared container. The calls go in order: create(),
// settings made on context(), open(), the container's header, then send() for each frame and once
// with null to drain. The packet and the encoder context are owned here, while the stream belongs
// to the container and is not freed here.
EncodedStream::~EncodedStream()
{
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
}

bool EncodedStream::create(AVFormatContext* file, const char* encoder, const char* kind,
                           std::string& error)
{
    file_ = file;
    // Only the pointer is kept, so the text must outlive this object.
    kind_ = kind;
    codec_ = avcodec_find_encoder_by_name(encoder);
    if (!codec_) {
        error = std::string("this FFmpeg has no ") + encoder + " encoder for the " + kind;
        return false;
    }
    stream_ = avformat_new_stream(file, nullptr);
    context_ = avcodec_alloc_context3(codec_);
    packet_ = av_packet_alloc();
    if (!stream_ || !context_ || !packet_) {
        error = std::string("out of memory for the ") + kind;
        return false;
    }
    // The new stream is already counted, so the first gets id 0 and the second id 1.
    stream_->id = static_cast<int>(file->nb_streams) - 1;
    // Such containers keep the codec's setup data in their header; the flag has to be set before
    // the encoder is opened.
    if (file->oformat->flags & AVFMT_GLOBALHEADER)
        context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return true;
}

bool EncodedStream::open(AVDictionary** options, std::string& error)
{
    int status = avcodec_open2(context_, codec_, options);
    if (status < 0) {
        error = std::string("the ") + codec_->name + " encoder does not take these " + kind_ +
                " settings: " + avErrorText(status);
        return false;
    }
    stream_->time_base = context_->time_base;
    status = avcodec_parameters_from_context(stream_->codecpar, context_);
    if (status < 0) {
        error = std::string("cannot set up the ") + kind_ + " stream: " + avErrorText(status);
        return false;
    }
    return true;
}

bool EncodedStream::send(const AVFrame* frame, std::string& error)
{
    int status = avcodec_send_frame(context_, frame);
    if (status < 0) {
        error = std::string("the ") + kind_ + " encoder failed: " + avErrorText(status);
        return false;
    }
    for (;;) {
        status = avcodec_receive_packet(context_, packet_);
        // EAGAIN means the encoder wants another frame, EOF that it is fully drained; one frame
        // may thus yield no packet or several.
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return true;
        if (status < 0) {
            error = std::string("the ") + kind_ + " encoder failed: " + avErrorText(status);
            return false;
        }
        // Writing the header may change the stream's time base: from 1/30 to 1/15360, timestamp 2
        // becomes 1024.
        av_packet_rescale_ts(packet_, context_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        // Takes the packet's reference whatever it returns.
        status = av_interleaved_write_frame(file_, packet_);
        if (status < 0) {
            error = "cannot write the video: " + avErrorText(status);
            return false;
        }
    }
}
