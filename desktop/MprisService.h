// The media player on the session bus, after the MPRIS2 interfaces, on sd-bus: the root
// and player interfaces at /org/mpris/MediaPlayer2, their changes signalled, and, while
// listening, the other players' tracks read. Lives on the media-control thread alone: one
// sd_bus connection, never touched from another thread. Every call it makes has a bound.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "desktop/ListenedTrack.h"
#include "desktop/MediaControls.h"

struct sd_bus;
struct sd_bus_slot;

class MprisService {
public:
    MprisService(MediaInbox& inbox, PlayerIdentity identity);
    ~MprisService();
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    // Joins the session bus and takes the player's name; false when there is no bus
    // (said nowhere) or the name cannot be had (one line).
    bool connect();
    // Answers the bus until stopping is set; wakeFd is readable when the shell has news.
    void serve(const std::atomic<bool>& stopping, int wakeFd);

    // For the interfaces' handlers.
    const PlayerState& state() const { return state_; }
    const PlayerIdentity& identity() const { return identity_; }
    void command(MediaCommand command) { inbox_.pushCommand(command); }

private:
    bool process();
    void takeState();
    void lookAtPlayers();
    std::vector<PlayerReport> otherPlayers();
    void flush();

    MediaInbox& inbox_;
    PlayerIdentity identity_;
    PlayerState state_;
    TrackWatch watch_;
    std::string ownName_;
    sd_bus* bus_ = nullptr;
    sd_bus_slot* rootSlot_ = nullptr;
    sd_bus_slot* playerSlot_ = nullptr;
    const std::atomic<bool>* stopping_ = nullptr;
};
