#include "app/MediaKeys.h"

namespace {

Message key(int code)
{
    return {msg::keyDown, static_cast<std::uintptr_t>(code), 0};
}

}  // namespace

std::vector<Message> mediaMessages(MediaCommand command, bool soundOn, bool listening)
{
    const bool playing = soundOn && !listening;
    if (command == MediaCommand::playPause)
        command = playing ? MediaCommand::pause : MediaCommand::play;
    std::vector<Message> messages;
    switch (command) {
    case MediaCommand::play:
        // Back to our music first; then its sound, if that was off too.
        if (listening)
            messages.push_back(key('L'));
        if (!soundOn)
            messages.push_back(key('S'));
        break;
    case MediaCommand::pause:
    case MediaCommand::stop:
        // While listening our music rests already; the desktop's sound is not ours to stop.
        if (playing)
            messages.push_back(key('S'));
        break;
    case MediaCommand::quit:
        messages.push_back({msg::close, 0, 0});
        break;
    case MediaCommand::playPause:
        break;
    }
    return messages;
}
