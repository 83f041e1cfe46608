// Holds the picture under the flash limit: no more than three flashes a second over a
// large area. The meters that reach the drawing pass through here once a frame. From them
// it judges three drives of the picture, each for the median sprite (glow 0.5, pulse 1),
// which stands for half the swarm: its luminance as drawn over black, its saturated red,
// and its area. A drive that reverses by a step that could make a visible transition is a
// turn; at most three turns are let through in any second. The judgement is rough: one
// turn of the median sprite may be several transitions on the screen, and listening to
// hard drums can still make four or five flashes in a second now and then.
// A turn beyond that is held back: the meters
// go only as far towards the new reading as keeps every drive short of its step, and
// follow again once a turn is free. Music that turns less often passes untouched.
#pragma once
#include <array>

#include "sound/LevelMeters.h"

class FlashGuard {
public:
    static constexpr int turnsPerSecond = 3;
    enum Drive { luminance, red, area, driveCount };
    // Steps that count as a turn. A transition is 0.1 of luminance, or 20 of
    // (R - G - B) x 320, on a quarter of a field; the sprite here is drawn as if its
    // picture were white, and the pictures average about a third of that. Red: half a
    // transition's step, as drums at five passes made four red flashes at the full one.
    static constexpr std::array<double, driveCount> steps = {0.18, 0.05, 0.45};

    // The meters to draw for the reading `in` (null: silence) at `seconds`, a frame
    // clock that does not go back. The pointer stays valid until the next call.
    const LevelMeters* apply(const LevelMeters* in, double seconds);

    // The drives of a reading, for the median sprite.
    static std::array<double, driveCount> drives(const LevelMeters& m);
    // Turns let through so far.
    long turns() const { return turnCount_; }

private:
    struct State {
        double extreme = 0.0;  // furthest value of the current run
        int dir = 0;           // direction of the current run; 0 before the first turn
    };
    // Which drives would turn at values x.
    unsigned turning(const std::array<double, driveCount>& x) const;
    void follow(const std::array<double, driveCount>& x, unsigned turned);

    bool started_ = false;
    LevelMeters out_;
    std::array<State, driveCount> state_;
    std::array<double, turnsPerSecond> turnTimes_{};  // the latest turns, a ring
    long turnCount_ = 0;
};
