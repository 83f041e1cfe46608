// Holds the picture under the flash limit: no more than three flashes a second over a
// large area. The meters that reach the drawing pass through here once a frame, and a
// coarse copy of every frame shown comes back.
// - From the meters it judges three drives of the picture, each for the median sprite
//   (glow 0.5, pulse 1), which stands for half the swarm: its luminance as drawn over
//   black, its saturated red, and its area. A drive that reverses by a step that could
//   make a visible transition is a turn; at most three turns are let through in any
//   second. A turn beyond that is held back: the meters go only as far towards the new
//   reading as keeps every drive short of its step, and follow again once a turn is free.
// - That judgement alone lets flashes through (one turn of the median sprite may be
//   several transitions on the screen, and swings just short of a step are never turns:
//   our own music at one pass made five flashes in a second with it), so the frames shown
//   are counted as the flash rule counts them. Once a field of view has made `heldAt`
//   transitions within a second, the picture is held: the meters' swing from their mean
//   of the last `meanSeconds` narrows at once to `heldShare` of the reading's, and by
//   half again at each transition the screen still makes. The picture keeps its colours
//   and moves with the sound, in step, but too little to flash; once the fields have
//   made at most one transition in the last second the swing widens again over
//   `widenSeconds`. (Easing the meters themselves, slowly, held the flashes as well, but
//   the picture then lagged the sound and the end-to-end checks lost it.)
// Music that turns less often passes untouched.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "scene/FlashAnalyser.h"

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

    static constexpr int heldAt = 3;
    static constexpr double heldShare = 0.25;
    static constexpr double narrowSeconds = 0.05;
    static constexpr double widenSeconds = 0.15;
    static constexpr double meanSeconds = 1.0;

    // The meters to draw for the reading `in` (null: silence) at `seconds`, a frame
    // clock that does not go back. The pointer stays valid until the next call.
    const LevelMeters* apply(const LevelMeters* in, double seconds);
    // The frame shown at `seconds`, as a coarse RGB copy (top row first); a new size
    // starts the count afresh.
    void shown(const std::uint8_t* rgb, int width, int height, double seconds);
    bool held() const { return held_; }
    // Frames drawn with a narrowed swing so far, of all the frames asked for.
    long heldFrames() const { return heldFrames_; }
    long frames() const { return frames_; }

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
    double lastSeconds_ = 0.0;
    // The frames shown, counted as the flash rule counts them.
    std::unique_ptr<FlashAnalyser> screen_;
    bool held_ = false;
    LevelMeters mean_;    // the readings' mean, over about meanSeconds
    double swing_ = 1.0;  // share of the reading's swing from the mean that is drawn
    double share_ = 1.0;  // where swing_ is heading
    long heldFrames_ = 0, frames_ = 0;
};
