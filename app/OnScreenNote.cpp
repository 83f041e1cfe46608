#include "app/OnScreenNote.h"

void OnScreenNote::show(std::string text, Clock::duration lasting, Clock::time_point now)
{
    text_ = std::move(text);
    until_ = now + lasting;
}

void OnScreenNote::clear()
{
    text_.clear();
}

const std::string& OnScreenNote::text(Clock::time_point now) const
{
    static const std::string none;
    return now < until_ ? text_ : none;
}
