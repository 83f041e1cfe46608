/*
 * Shows a note whose deadline is set lazily: show only drops the old one, and the first text call
 * that finds a note sets it.
 */
#include "app/OnScreenNote.h"

void OnScreenNote::show(std::string text, Clock::duration lasting)
{
    text_ = std::move(text);
    lasting_ = lasting;
    until_.reset();
}

void OnScreenNote::clear()
{
    text_.clear();
}

const std::string& OnScreenNote::text(Clock::time_point now)
{
    static const std::string none;
    if (text_.empty())
        return none;
    if (!until_)
        until_ = now + lasting_;
    if (now >= *until_) {
        text_.clear();
        return none;
    }
    return text_;
}
