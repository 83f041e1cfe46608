// A one-line note over the picture that goes by itself: what a key just changed, or the
// first start's hint. A new note replaces the one shown.
#pragma once
#include <chrono>
#include <optional>
#include <string>

class OnScreenNote {
public:
    using Clock = std::chrono::steady_clock;

    // Shows text for `lasting`, counted from the first frame that draws it: a slow frame
    // does not eat into the time it is seen.
    void show(std::string text, Clock::duration lasting);
    void clear();
    // The text to draw at `now`, the first call after show starting its time; empty
    // before the first note and once it has gone.
    const std::string& text(Clock::time_point now = Clock::now());

private:
    std::string text_;
    Clock::duration lasting_{};
    std::optional<Clock::time_point> until_;
};
