// A resampler from a song's interleaved float channels, however many there are, to the
// given layout, format and rate; no channel is left out. Up to eight channels take their
// usual layout (mono, stereo, ..., 5.1, 7.1) and FFmpeg's rules, the low channel mixed in
// too; for more, nothing says where each channel sits, so every channel out is the mean
// of all the channels in.
#pragma once
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

struct SwrContext;

// Allocates and initialises `*context`; an FFmpeg status, negative on failure.
int openChannelMix(SwrContext** context, const AVChannelLayout& out, AVSampleFormat outFormat, int outRate,
                   int inChannels, int inRate);
