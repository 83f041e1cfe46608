// See FlashGuard.h.
#include "scene/FlashGuard.h"

#include <algorithm>
#include <cmath>

#include "scene/SpriteLook.h"

namespace {

// A channel value as the screen shows it (sRGB), in linear light.
double linear(double coded)
{
    const double c = std::clamp(coded, 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

std::array<double, FlashGuard::driveCount> FlashGuard::drives(const LevelMeters& m)
{
    const std::array<double, 4> c = SpriteLook::colour(0.5, m);
    const double alpha = std::clamp(c[3], 0.0, 1.0);
    const double r = linear(alpha * std::clamp(c[0], 0.0, 1.0));
    const double g = linear(alpha * std::clamp(c[1], 0.0, 1.0));
    const double b = linear(alpha * std::clamp(c[2], 0.0, 1.0));
    const double s = SpriteLook::scale(1.0, m);
    return {0.2126 * r + 0.7152 * g + 0.0722 * b, std::max(0.0, r - g - b), s * s};
}

unsigned FlashGuard::turning(const std::array<double, driveCount>& x) const
{
    unsigned mask = 0;
    for (int k = 0; k < driveCount; ++k) {
        const State& s = state_[k];
        const double back = s.dir > 0 ? s.extreme - x[k] : s.dir < 0 ? x[k] - s.extreme : std::fabs(x[k] - s.extreme);
        if (back >= steps[k])
            mask |= 1u << k;
    }
    return mask;
}

void FlashGuard::follow(const std::array<double, driveCount>& x, unsigned turned)
{
    for (int k = 0; k < driveCount; ++k) {
        State& s = state_[k];
        if (turned & (1u << k)) {
            s.dir = x[k] > s.extreme ? 1 : -1;
            s.extreme = x[k];
        } else if ((s.dir > 0 && x[k] > s.extreme) || (s.dir < 0 && x[k] < s.extreme)) {
            s.extreme = x[k];
        }
    }
}

void FlashGuard::shown(const std::uint8_t* rgb, int width, int height, double seconds)
{
    if (!screen_ || width != screen_->width() || height != screen_->height())
        screen_ = std::make_unique<FlashAnalyser>(width, height);
    screen_->add(rgb, seconds);
    const int recent = screen_->forgetBefore(seconds - 1.0);
    if (recent >= heldAt) {
        // A screen that still turns while held answers the meters more strongly than
        // thought: each transition halves the swing again.
        if (!held_)
            share_ = heldShare;
        else if (screen_->turnedNow())
            share_ *= 0.5;
        held_ = true;
    } else if (recent <= 1) {
        held_ = false;
        share_ = 1.0;
    }
}

const LevelMeters* FlashGuard::apply(const LevelMeters* in, double seconds)
{
    const LevelMeters heard = in ? *in : LevelMeters{};
    const double elapsed = std::max(0.0, seconds - lastSeconds_);
    lastSeconds_ = seconds;
    ++frames_;
    if (!started_) {
        started_ = true;
        out_ = mean_ = heard;
        // The drives' runs start at what is shown first.
        const std::array<double, driveCount> x = drives(heard);
        for (int k = 0; k < driveCount; ++k)
            state_[k] = State{x[k], 0};
        return &out_;
    }
    const double toMean = 1.0 - std::exp(-elapsed / meanSeconds);
    for (int k = 0; k < LevelMeters::count; ++k)
        mean_[k] += toMean * (heard[k] - mean_[k]);
    // The swing from the mean narrows at once when the screen is held, and widens again
    // gradually after, so the return is no flash of its own.
    const double pace = share_ < swing_ ? narrowSeconds : widenSeconds;
    swing_ += (1.0 - std::exp(-elapsed / pace)) * (share_ - swing_);
    if (!held_ && swing_ > 0.995)
        swing_ = 1.0;
    LevelMeters reading = heard;
    if (swing_ < 1.0) {
        ++heldFrames_;
        for (int k = 0; k < LevelMeters::count; ++k)
            reading[k] = mean_[k] + swing_ * (heard[k] - mean_[k]);
    }
    const std::array<double, driveCount> x = drives(reading);
    const unsigned turned = turning(x);
    if (!turned) {
        out_ = reading;
        follow(x, 0);
        return &out_;
    }
    // The oldest of the latest turns: a turn is free once it is a second old.
    const double oldest = turnTimes_[turnCount_ % turnsPerSecond];
    if (turnCount_ < turnsPerSecond || seconds - oldest >= 1.0) {
        turnTimes_[turnCount_ % turnsPerSecond] = seconds;
        ++turnCount_;
        out_ = reading;
        follow(x, turned);
        return &out_;
    }
    // Held back: the furthest point towards the reading where nothing turns. What was
    // shown last turns nothing, so the search starts from there.
    auto blend = [&](double t) {
        LevelMeters m;
        for (int k = 0; k < LevelMeters::count; ++k)
            m[k] = out_[k] + t * (reading[k] - out_[k]);
        return m;
    };
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 10; ++i) {
        const double mid = 0.5 * (lo + hi);
        (turning(drives(blend(mid))) ? hi : lo) = mid;
    }
    out_ = blend(lo);
    follow(drives(out_), 0);
    return &out_;
}
