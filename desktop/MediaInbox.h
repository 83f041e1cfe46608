// What the shell and the media-control thread share, behind one lock: the commands
// that came from the bus, the newest note for the screen, and the shell's state.
#pragma once
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop/MediaCommand.h"
#include "desktop/PlayerState.h"

class MediaInbox {
public:
    void pushCommand(MediaCommand command);
    void pushNote(std::string note);
    std::vector<MediaCommand> takeCommands();
    std::optional<std::string> takeNote();
    // The shell's state; true when it differs from what was published before.
    bool publish(const PlayerState& state);
    PlayerState published() const;

private:
    mutable std::mutex mutex_;
    std::deque<MediaCommand> commands_;
    std::optional<std::string> note_;
    PlayerState state_;
};
