// The meters of the last blocks rendered, each with the place of its first frame in the
// output's frame count, so a reader can take the block that is being heard rather than
// the newest: the output keeps about half a second queued ahead of the listener.
#pragma once
#include <cstdint>
#include <vector>

#include "sound/LevelMeters.h"

class MeterHistory {
public:
    // 32 blocks, 1.5 s: more than the lead and the server's latency together.
    static constexpr int size = 32;

    explicit MeterHistory(int capacity = size) : entries_(static_cast<std::size_t>(capacity > 0 ? capacity : 1)) {}

    // Forgets every block; until the first block is heard, readers see `before`.
    void reset(const LevelMeters& before);
    // An entry that holds from `startFrame` on.
    void push(std::uint64_t startFrame, const LevelMeters& meters);
    // The entry that holds at `frame`: the newest one starting at or before it; the
    // oldest one kept when the frame lies before all of them.
    const LevelMeters* at(double frame) const;

private:
    struct Entry {
        double startFrame = 0.0;
        LevelMeters meters;
    };
    std::vector<Entry> entries_;
    int newest_ = 0;
    int count_ = 0;
};
