// A one-line note over the picture that goes by itself: what a key just changed, or the
// first start's hint. A new note replaces the one shown.
#pragma once
#include <chrono>
#include <string>

class OnScreenNote {
public:
    using Clock = std::chrono::steady_clock;

    // Shows text from now for `lasting`.
    void show(std::string text, Clock::duration lasting, Clock::time_point now = Clock::now());
    void clear();
    // The text while it lasts; empty before the first note and once it has gone.
    const std::string& text(Clock::time_point now = Clock::now()) const;

private:
    std::string text_;
    Clock::time_point until_{};
};
