// Listening: the five meters made from whatever the desktop plays, for the swarm to read
// in place of our own music's. The capture and its analysis run on the sound server's
// thread; the drawing thread takes the reading that is heard when its frame is shown,
// without a lock. With nothing captured lately (no server, a silent gap in the stream)
// the meters rest at zero.
#pragma once
#include <cstdint>
#include <memory>

#include "sound/LevelMeters.h"

struct CaptureLink;

class ListenMeters {
public:
    // Starts capturing the default output's monitor.
    ListenMeters();
    // Stops capturing; nothing is kept.
    ~ListenMeters();
    ListenMeters(const ListenMeters&) = delete;
    ListenMeters& operator=(const ListenMeters&) = delete;

    // The reading heard at the steady time steadyNs.
    const LevelMeters* at(std::int64_t steadyNs);

    // The readings the capture has made: (heard time, meters), the newest kept.
    struct Readings;

private:
    std::shared_ptr<Readings> readings_;
    std::shared_ptr<CaptureLink> link_;
    LevelMeters shown_;
};
