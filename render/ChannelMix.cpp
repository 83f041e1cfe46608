// See ChannelMix.h. libswresample.
#include "render/ChannelMix.h"

#include <vector>

extern "C" {
#include <libswresample/swresample.h>
}

int openChannelMix(SwrContext** context, const AVChannelLayout& out, AVSampleFormat outFormat, int outRate,
                   int inChannels, int inRate)
{
    AVChannelLayout in{}, to{};
    av_channel_layout_copy(&to, &out);
    av_channel_layout_default(&in, inChannels);
    const bool usual = in.order == AV_CHANNEL_ORDER_NATIVE;
    int status = swr_alloc_set_opts2(context, &to, outFormat, outRate, &in, AV_SAMPLE_FMT_FLT, inRate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&to);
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
