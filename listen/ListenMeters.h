// Listening: the five meters made from whatever the desktop plays, for the swarm to read
// in place of our own music's. The sound server's thread captures; the analysis runs
// here, on the drawing thread, at each frame, so its filters live and die on the thread
// that builds the rest of the music's. Each reading is shown when its sound is heard, by
// the capture's clock. With nothing captured lately (no server, a silent gap in the
// stream) the meters rest at zero.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "sound/LevelMeters.h"

struct CaptureLink;
class ListenAnalyser;
struct ListenReading;

class ListenMeters {
public:
    // Starts capturing the default output's monitor.
    ListenMeters();
    // Stops capturing; nothing is kept.
    ~ListenMeters();
    ListenMeters(const ListenMeters&) = delete;
    ListenMeters& operator=(const ListenMeters&) = delete;

    // Analyses what was captured since the last call, then gives the reading heard at the
    // steady time steadyNs.
    const LevelMeters* at(std::int64_t steadyNs);

private:
    void add(const ListenReading& reading);

    struct Stamped {
        std::int64_t heardNs = 0;
        LevelMeters meters;
    };
    // 512 readings of 5.8 ms, 3 s: more than any sink's latency ahead of the listener.
    static constexpr int kept = 512;

    std::shared_ptr<CaptureLink> link_;
    std::unique_ptr<ListenAnalyser> analyser_;
    std::array<Stamped, kept> readings_{};
    std::int64_t count_ = 0;
    LevelMeters shown_;
};
