// Frame clock on std::chrono::steady_clock: monotonic, so the picture never jumps back
// when the calendar time is changed.
#include "scene/FrameClock.h"

#include <chrono>

namespace {

std::uint64_t steadyNanoseconds()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

}  // namespace

FrameClock::FrameClock(Counter counter, std::uint64_t frequency)
    : counter_(counter ? counter : steadyNanoseconds),
      frequency_(counter && frequency ? frequency : 1000000000u)
{
}

void FrameClock::start()
{
    if (started_)
        return;
    started_ = true;
    startCount_ = counter_();
}

float FrameClock::seconds() const
{
    if (!started_)
        return 0.0f;
    const std::int64_t elapsed = static_cast<std::int64_t>(counter_() - startCount_);
    // Split before scaling so elapsed * 1000 cannot overflow on a long run.
    const std::int64_t f = static_cast<std::int64_t>(frequency_);
    const std::int64_t milliseconds = elapsed / f * 1000 + elapsed % f * 1000 / f;
    return static_cast<float>(milliseconds) * 0.001f;
}

FrameClock& FrameClock::process()
{
    static FrameClock clock;
    return clock;
}
