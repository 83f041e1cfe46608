// One stream of the file and its encoder: what the picture's and the sound's streams
// share. Frames go in; every packet the encoder hands back is stamped in the stream's
// time base and written interleaved with the other stream's.
#pragma once
#include <string>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

class EncodedStream {
public:
    EncodedStream() = default;
    ~EncodedStream();
    EncodedStream(const EncodedStream&) = delete;
    EncodedStream& operator=(const EncodedStream&) = delete;

    // Finds the encoder by name and adds a stream for it to `file`; false with the reason.
    bool create(AVFormatContext* file, const char* encoder, const char* kind, std::string& error);
    // Opens the encoder set up through context() and copies its parameters to the stream.
    bool open(struct AVDictionary** options, std::string& error);
    // Encodes `frame`, or drains the encoder when it is null, and writes what comes out.
    bool send(const AVFrame* frame, std::string& error);

    const AVCodec* codec() const { return codec_; }
    AVCodecContext* context() const { return context_; }
    AVStream* stream() const { return stream_; }

private:
    const AVCodec* codec_ = nullptr;
    AVCodecContext* context_ = nullptr;
    AVStream* stream_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFormatContext* file_ = nullptr;
    const char* kind_ = "";
};
