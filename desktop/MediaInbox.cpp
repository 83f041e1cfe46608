/*
 * Passes commands and notes from the bus thread to the shell, and state back, by value, so neither
 * side keeps a reference into shared data.
 */
#include "desktop/MediaInbox.h"

void MediaInbox::pushCommand(MediaCommand command)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Play, Pause, Stop and Quit do nothing more the second time; PlayPause does.
    if (!commands_.empty() && commands_.back() == command && command != MediaCommand::playPause)
        return;
    // With 16 waiting, Quit overwrites the sixteenth, which is lost.
    if (commands_.size() < commandBound)
        commands_.push_back(command);
    else if (command == MediaCommand::quit)
        commands_.back() = command;
}

void MediaInbox::pushNote(std::string note)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A note not yet taken is replaced.
    note_ = std::move(note);
}

std::vector<MediaCommand> MediaInbox::takeCommands()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<MediaCommand> taken(commands_.begin(), commands_.end());
    commands_.clear();
    return taken;
}

std::optional<std::string> MediaInbox::takeNote()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<std::string> taken;
    // The swap empties note_; moving from it would leave it engaged.
    taken.swap(note_);
    return taken;
}

bool MediaInbox::publish(const PlayerState& state)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // False spares MediaControls::publish the wake.
    if (state == state_)
        return false;
    state_ = state;
    return true;
}

PlayerState MediaInbox::published() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied before the lock is released.
    return state_;
}
