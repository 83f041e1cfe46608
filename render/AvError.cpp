// See AvError.h.
#include "render/AvError.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

std::string avErrorText(int code)
{
    // A full disk reaches us through FFmpeg's file layer as plain errno values.
    if (code == AVERROR(ENOSPC))
        return "the disk is full";
    if (code == AVERROR(EFBIG))
        return "the file grew beyond what may be written";
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}
