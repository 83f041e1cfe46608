/*
 * Turns an order and a cutoff into biquad sections and appends them to those already there, so
 * chained calls filter in series.
 */
#include "listen/FilterCascade.h"

#include <cmath>
#include <stdexcept>

FilterCascade& FilterCascade::lowPass(int order, double cutoffHz, double sampleRate)
{
    return append(false, order, cutoffHz, sampleRate);
}

FilterCascade& FilterCascade::highPass(int order, double cutoffHz, double sampleRate)
{
    return append(true, order, cutoffHz, sampleRate);
}

FilterCascade& FilterCascade::append(bool high, int order, double cutoffHz, double sampleRate)
{
    // Checked before any section is written, so a throw leaves the cascade unchanged.
    if (order < 2 || order % 2 != 0 || count_ + order / 2 > maxSections)
        throw std::invalid_argument("FilterCascade: even order within the section budget");
    const double w0 = 2.0 * M_PI * cutoffHz / sampleRate;
    const double c = std::cos(w0);
    for (int k = 0; k < order / 2; ++k) {
        // The Butterworth pole pairs, each one second-order section of its own Q.
        const double q = 1.0 / (2.0 * std::cos((2 * k + 1) * M_PI / (2.0 * order)));
        // Order 4, for example, gives Q 0.541 and then 1.307.
        const double alpha = std::sin(w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        const double b0 = (high ? (1.0 + c) : (1.0 - c)) / 2.0;
        const double b1 = high ? -(1.0 + c) : (1.0 - c);
        stk::BiQuad& s = sections_[count_++];
        // Dividing by a0 normalises the section, as setCoefficients takes no a0; the final true
        // clears its state.
        s.setCoefficients(b0 / a0, b1 / a0, b0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0, true);
    }
    return *this;
}
