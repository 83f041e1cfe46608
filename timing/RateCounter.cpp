// See RateCounter.h.
#include "timing/RateCounter.h"

#include <algorithm>

// Keeps the latest frame times and step totals in a ring that overwrites its oldest entry, and
// works out both rates on demand from the newest mark and the oldest one within a second of it.
void RateCounter::frame(std::int64_t steadyNs, long steps)
{
    marks_[count_ % marks_.size()] = Mark{steadyNs, steps};
    ++count_;
}

long RateCounter::framesBackWithinSecond() const
{
    const long kept = std::min<long>(count_, static_cast<long>(marks_.size()));
    const Mark& newest = at(0);
    long back = 0;
    while (back + 1 < kept && newest.ns - at(back + 1).ns <= 1000000000)
        ++back;
    return back;
}

double RateCounter::framesPerSecond() const
{
    if (count_ < 2)
        return 0.0;
    // This counts intervals, not marks: 61 marks spread over exactly one second give 60.
    const long back = framesBackWithinSecond();
    const double span = static_cast<double>(at(0).ns - at(back).ns) * 1e-9;
    return span > 0.0 ? static_cast<double>(back) / span : 0.0;
}

double RateCounter::stepsPerSecond() const
{
    if (count_ < 2)
        return 0.0;
    const long back = framesBackWithinSecond();
    const double span = static_cast<double>(at(0).ns - at(back).ns) * 1e-9;
    return span > 0.0 ? static_cast<double>(at(0).steps - at(back).steps) / span : 0.0;
}
