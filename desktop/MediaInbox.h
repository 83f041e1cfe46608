// What the shell and the media-control thread share, behind one lock: the commands
// that came from the bus, the newest note for the screen, and the shell's state.
#pragma once
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop/MediaCommand.h"
#include "desktop/PlayerState.h"

class MediaInbox {
public:
    // The most commands waiting; a flood from the bus costs no more than this.
    static constexpr std::size_t commandBound = 16;

    // Queues a command. One that repeats the one before it is as one (Play, Play), but for
    // PlayPause, which toggles. Beyond the bound a new command is dropped, except Quit,
    // which always gets through.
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
