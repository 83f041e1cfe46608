// See AudioStream.h. libswresample converts; libavutil's audio FIFO gathers the frames.
#include "render/AudioStream.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "render/AvError.h"
#include "render/ChannelMix.h"

namespace {

// Encoders whose frames may be any size are given this many samples a frame.
constexpr int variableFrameSize = 1024;

// Gives the wanted rate if the encoder lists it or lists nothing, else the nearest listed one; on
// a tie the earlier entry stays. With 44100 wanted from {48000, 32000}, the distances are 3900 and
// 12100, so 48000 wins. The list ends in 0.
int chooseRate(const AVCodec* codec, int wanted)
{
    if (!codec->supported_samplerates)
        return wanted;
    int best = codec->supported_samplerates[0];
    for (const int* r = codec->supported_samplerates; *r; ++r) {
        if (*r == wanted)
            return wanted;
        if (std::abs(*r - wanted) < std::abs(best - wanted))
            best = *r;
    }
    return best;
}

// Takes whichever float layout, planar or packed, the encoder lists first, and otherwise its first
// format of any kind; the resampler converts to the result either way.
AVSampleFormat chooseFormat(const AVCodec* codec)
{
    if (!codec->sample_fmts)
        return AV_SAMPLE_FMT_FLTP;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT)
            return *f;
    return codec->sample_fmts[0];
}

}  // namespace

AudioStream::~AudioStream()
{
    // The planes share one block that the first pointer owns, so it must go before the array of
    // pointers.
    if (converted_)
        av_freep(&converted_[0]);
    av_freep(&converted_);
    av_frame_free(&frame_);
    av_audio_fifo_free(fifo_);
    swr_free(&resampler_);
}

int AudioStream::rate() const
{
    return stream_.context() ? stream_.context()->sample_rate : 0;
}

bool AudioStream::open(AVFormatContext* file, const VideoFormat& format, int rate, int channels,
                       std::string& error)
{
    if (!stream_.create(file, format.audioEncoder, "sound", error))
        return false;
    AVCodecContext* c = stream_.context();
    c->sample_rate = chooseRate(stream_.codec(), format.audioRate ? format.audioRate : rate);
    c->sample_fmt = chooseFormat(stream_.codec());
    c->bit_rate = format.audioBitRate;
    // One tick is one sample, which lets encodeFrames use its running sample count as the
    // timestamp.
    c->time_base = AVRational{1, c->sample_rate};
    av_channel_layout_default(&c->ch_layout, 2);
    if (!stream_.open(nullptr, error))
        return false;
    // Read only after opening, since that is when the encoder fills in frame_size; 0 means it asks
    // for no particular size.
    frameSize_ = (stream_.codec()->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || c->frame_size <= 0
                     ? variableFrameSize
                     : c->frame_size;
    shortLastFrame_ = stream_.codec()->capabilities &
                      (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);

    // Mono goes to both sides, more are mixed down.
    const int status = openChannelMix(&resampler_, c->ch_layout, c->sample_fmt, c->sample_rate, channels, rate);
    if (status < 0) {
        error = "cannot resample " + std::to_string(channels) + " channels at " + std::to_string(rate) +
                " Hz for the " + format.audioName + " encoder: " + avErrorText(status);
        return false;
    }
    // frameSize_ is only the starting capacity: the FIFO grows when a write needs more.
    fifo_ = av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, frameSize_);
    frame_ = av_frame_alloc();
    if (!fifo_ || !frame_) {
        error = "out of memory for the sound";
        return false;
    }
    inChannels_ = channels;
    return true;
}

bool AudioStream::write(const float* samples, long frames, std::string& error)
{
    AVCodecContext* c = stream_.context();
    // Null input drains the resampler's own delay.
    const int in = static_cast<int>(frames);
    // An upper bound that includes what the resampler still holds. The minimum keeps a real buffer
    // when draining with no input and spares reallocations for small chunks.
    const int room = std::max(swr_get_out_samples(resampler_, in), variableFrameSize);
    if (room > convertedCapacity_) {
        if (converted_)
            av_freep(&converted_[0]);
        av_freep(&converted_);
        if (av_samples_alloc_array_and_samples(&converted_, nullptr, c->ch_layout.nb_channels, room,
                                               c->sample_fmt, 0) < 0) {
            // Forgets the freed buffer's size, so a later call allocates again instead of
            // converting into nothing.
            convertedCapacity_ = 0;
            error = "out of memory for the sound";
            return false;
        }
        convertedCapacity_ = room;
    }
    const std::uint8_t* input = reinterpret_cast<const std::uint8_t*>(samples);
    const int out = swr_convert(resampler_, converted_, room, samples ? &input : nullptr, in);
    if (out < 0) {
        error = "cannot resample the sound: " + avErrorText(out);
        return false;
    }
    if (out > 0 && av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted_), out) < out) {
        error = "out of memory for the sound";
        return false;
    }
    return encodeFrames(false, error);
}

// Cuts the FIFO into encoder frames. With 2500 samples waiting and frames of 1024, two go out and
// 452 stay for the next write; when last is set those 452 go too, as a short frame or padded with
// 572 samples of silence.
bool AudioStream::encodeFrames(bool last, std::string& error)
{
    AVCodecContext* c = stream_.context();
    while (av_audio_fifo_size(fifo_) >= frameSize_ || (last && av_audio_fifo_size(fifo_) > 0)) {
        const int have = std::min(av_audio_fifo_size(fifo_), frameSize_);
        const int size = have < frameSize_ && !shortLastFrame_ ? frameSize_ : have;
        // The encoder may still hold a reference to the previous frame's data, so each round drops
        // ours and gets a new buffer rather than overwriting it.
        av_frame_unref(frame_);
        frame_->nb_samples = size;
        frame_->format = c->sample_fmt;
        frame_->sample_rate = c->sample_rate;
        av_channel_layout_copy(&frame_->ch_layout, &c->ch_layout);
        int status = av_frame_get_buffer(frame_, 0);
        if (status < 0) {
            error = "out of memory for the sound: " + avErrorText(status);
            return false;
        }
        if (size > have)
            av_samples_set_silence(frame_->data, have, size - have, c->ch_layout.nb_channels, c->sample_fmt);
        av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->data), have);
        frame_->pts = samples_;
        // Padding counts as well, so timestamps match what was sent.
        samples_ += size;
        if (!stream_.send(frame_, error))
            return false;
    }
    return true;
}

bool AudioStream::finish(std::string& error)
{
    // The resampler holds back the samples its filter still needs; null input lets them out.
    std::int64_t before = -1;
    // The sum is everything the resampler has given out so far: encoding whole frames moves
    // samples from the FIFO to samples_ without changing it. An unchanged sum therefore means the
    // last drain yielded nothing; -1 makes the first pass run.
    while (av_audio_fifo_size(fifo_) + samples_ != before) {
        before = av_audio_fifo_size(fifo_) + samples_;
        if (!write(nullptr, 0, error))
            return false;
    }
    // The remainder must be sent before the null frame, which tells the encoder that no more input
    // follows.
    return encodeFrames(true, error) && stream_.send(nullptr, error);
}
