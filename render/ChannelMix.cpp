// See ChannelMix.h. libswresample.
#include "render/ChannelMix.h"

#include <cmath>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

// WAV and FLAC give up to eight channels the layouts FFmpeg's defaults name; beyond, a
// default (where one exists) is a guess, and its rules leave out channels they do not
// place, such as the heights of 16.
constexpr int mostUsualChannels = 8;

}  // namespace

int openChannelMix(SwrContext** context, const AVChannelLayout& out, AVSampleFormat outFormat, int outRate,
                   int inChannels, int inRate)
{
    AVChannelLayout in{}, to{};
    if (inChannels <= mostUsualChannels)
        av_channel_layout_default(&in, inChannels);
    else
        in = AVChannelLayout{AV_CHANNEL_ORDER_UNSPEC, inChannels, {0}, nullptr};
    av_channel_layout_copy(&to, &out);
    int status = swr_alloc_set_opts2(context, &to, outFormat, outRate, &in, AV_SAMPLE_FMT_FLT, inRate, 0, nullptr);
    const bool usual = in.order == AV_CHANNEL_ORDER_NATIVE;
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&to);
    // The low channel is left out by default; in a song it carries the drums as often as
    // not, and nothing of a song is to be lost. 3 dB down, as the other channels are.
    if (status >= 0 && usual)
        status = av_opt_set_double(*context, "lfe_mix_level", M_SQRT1_2, 0);
    // With no layout, FFmpeg has no rule to mix by and refuses; the mean is never louder
    // than the loudest channel.
    if (status >= 0 && !usual) {
        const std::vector<double> matrix(static_cast<std::size_t>(out.nb_channels) * inChannels, 1.0 / inChannels);
        status = swr_set_matrix(*context, matrix.data(), inChannels);
    }
    if (status >= 0)
        status = swr_init(*context);
    return status;
}
