// The media player on the session bus, after the MPRIS2 interfaces, on sd-bus: the root
// and player interfaces at /org/mpris/MediaPlayer2, their changes signalled, and, while
// listening, the other players' tracks read. Lives on the media-control thread alone: one
// sd_bus connection, never touched from another thread. Every call it makes has a bound,
// and none holds up our answers: the other players are asked all at once, without
// waiting, and what has not answered within one bound for them all is given up.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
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
    // One look at the other players, for the callbacks of its calls.
    struct Look;

private:
    bool process();
    void takeState();
    // Asks the other players for their tracks; the answers come while we serve.
    void startLook();
    // Once every player answered or the bound passed: the track they name, noted.
    void endLookIfDone();
    // For the look's callback: asks each other player among the names on the bus.
    void askPlayers(char** names);
    void flush();

    MediaInbox& inbox_;
    PlayerIdentity identity_;
    PlayerState state_;
    TrackWatch watch_;
    std::unique_ptr<Look> look_;
    std::string ownName_;
    sd_bus* bus_ = nullptr;
    sd_bus_slot* rootSlot_ = nullptr;
    sd_bus_slot* playerSlot_ = nullptr;
    const std::atomic<bool>* stopping_ = nullptr;
};
