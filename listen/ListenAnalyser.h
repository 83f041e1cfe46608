// The analysis half of listen mode: turns whatever the desktop plays (mono, 22050 Hz,
// in chunks of any length) into the five meters our own music fills, so the swarm moves
// to any music as it moves to ours. Pure computation: no sound server, no locks, and
// no allocation after construction. One thread at a time.
//
// Every 128 frames (5.8 ms) it hands out a reading: per band, the band's peak over that
// hop (the bass's over three, so a deep tone holds still), scaled into our music's
// range, or 0.7 of the value three blocks of 1024 earlier when that is more, as our
// music's meters fall. Short hops, edges no steeper than needed and peak followers keep
// each meter within about 25 ms of the sound, so the picture trails what is heard as
// little as its drawing allows; most of that is the bands' own filters (a tone burst comes
// out of the bass 5-11 ms late, out of the low band 8-11 ms), which cannot be much shorter
// and keep a tone out of its neighbours. Each band's scale follows its loud moments over
// about ten seconds, bounded by the whole sound's level so a band that holds only another
// band's leakage stays dark; sound below about -60 dBFS feeds nothing and the meters fall
// to rest.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include <stk/OnePole.h>

#include "listen/FilterCascade.h"
#include "sound/LevelMeters.h"
#include "listen/LoudMomentTracker.h"

struct ListenReading {
    std::int64_t endFrame = 0;  // frames analysed when this hop ended, counted from 0
    LevelMeters meters;
};

class ListenAnalyser {
public:
    static constexpr double sampleRate = 22050.0;
    static constexpr int hopFrames = 128;
    static constexpr int blockHops = 8;   // 1024 frames, our music's block
    static constexpr int decayHops = 24;  // a value falls by 0.7 per three blocks
    // Below this (-60 dBFS) the sound counts as silence.
    static constexpr double gateLevel = 0.001;

    // Called from within process(), once per completed hop, in order.
    using Sink = std::function<void(const ListenReading&)>;

    explicit ListenAnalyser(Sink sink);
    ListenAnalyser(const ListenAnalyser&) = delete;
    ListenAnalyser& operator=(const ListenAnalyser&) = delete;

    // Analyses the next `frames` samples. NaN and infinite samples count as 0, others
    // are clipped to [-1, 1].
    void process(const float* mono, std::size_t frames);
    std::int64_t framesAnalysed() const { return frames_; }

private:
    // The levels followed per hop: the five meters, then the whole sound's peak.
    enum Level { broadPeak = LevelMeters::count, levelCount };
    static constexpr int lowBands = 3;

    void analyse(double x);
    void finishHop();
    double gain(int meter) const;

    Sink sink_;
    FilterCascade inputHighPass_;
    FilterCascade lowBand_[lowBands];
    double lowPeak_[lowBands] = {};
    double lowRelease_;
    FilterCascade melodyBand_;
    stk::OnePole melodyEnvelope_;
    FilterCascade onsetHighPass_;
    stk::OnePole onsetSlow_;
    double onsetFast_ = 0.0;
    double onsetRelease_;
    double antiDenormal_ = 1e-20;

    std::array<double, levelCount> hopPeak_{};
    std::array<std::array<double, levelCount>, blockHops> recent_{};
    std::array<LoudMomentTracker, levelCount> loud_;
    std::array<LevelMeters, decayHops> decayRing_{};
    int frameInHop_ = 0;
    std::int64_t hops_ = 0;
    std::int64_t frames_ = 0;
};
