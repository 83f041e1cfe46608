// The desktop's media controls, as the shell sees them: a player on the session bus
// (MPRIS2) served on a thread of its own. The shell publishes its state and takes the
// commands and notes that arrived, between frames; nothing here ever waits on the bus.
// Without a session bus nothing is offered and nothing is said.
#pragma once
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/MediaInbox.h"

// Who the player says it is.
struct PlayerIdentity {
    std::string busSuffix = "prismoth";      // org.mpris.MediaPlayer2.<busSuffix>
    std::string identity = "Prismoth";       // the name people see
    std::string desktopEntry = "prismoth";   // the menu entry, without .desktop
    std::string artUrl;                       // the icon as a file URL; empty for none
    std::string artist = "Prismoth";
};

class MediaControls {
public:
    MediaControls();
    ~MediaControls();
    MediaControls(const MediaControls&) = delete;
    MediaControls& operator=(const MediaControls&) = delete;

    // Starts the bus thread with the state to show first; returns at once.
    void start(const PlayerIdentity& identity, const PlayerState& initial);
    // Leaves the bus and ends the thread, within the bus calls' bound.
    void stop();

    // The shell's state now; a change is told to the bus at once.
    void publish(const PlayerState& state);
    // The commands that came since the last call, in order.
    std::vector<MediaCommand> takeCommands() { return inbox_.takeCommands(); }
    // A note for the screen, when the listened track changed.
    std::optional<std::string> takeNote() { return inbox_.takeNote(); }

private:
    void wake();

    MediaInbox inbox_;
    std::atomic<bool> stopping_{false};
    int wakeFd_ = -1;
    std::thread thread_;
};
