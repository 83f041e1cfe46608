// See VideoFormat.h.
#include "render/VideoFormat.h"

#include <cctype>

namespace {

// Opus takes 48 kHz (or fractions of it) only; AAC is given the same so phones and
// browsers meet their usual rate. FLAC keeps what it is given.
const VideoFormat formats[] = {
    {".mp4", "mp4", "libx264", "H.264", "aac", "AAC", 48000, 192000, true},
    {".webm", "webm", "libvpx-vp9", "VP9", "libopus", "Opus", 48000, 160000, false},
    {".mkv", "matroska", "libx264", "H.264", "flac", "FLAC", 0, 0, false},
};

std::string lowerExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot that starts the name ("/x/.mp4") makes a hidden file, not an extension.
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (dot == std::string::npos || dot <= nameStart)
        return {};
    std::string extension = path.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

const VideoFormat* videoFormatFor(const std::string& path)
{
    const std::string extension = lowerExtension(path);
    for (const VideoFormat& format : formats)
        if (extension == format.extension)
            return &format;
    return nullptr;
}

std::string videoFormatList()
{
    std::string list;
    for (const VideoFormat& format : formats) {
        if (!list.empty())
            list += ", ";
        list += std::string(format.extension) + " (" + format.videoName + " + " + format.audioName + ")";
    }
    return list;
}
