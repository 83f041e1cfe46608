#include "listen/FilterCascade.h"

#include <cmath>
#include <complex>
#include <stdexcept>

FilterCascade& FilterCascade::lowPass(int order, double cutoffHz, double sampleRate)
{
    return append(false, order, cutoffHz, sampleRate);
}

FilterCascade& FilterCascade::highPass(int order, double cutoffHz, double sampleRate)
{
    return append(true, order, cutoffHz, sampleRate);
}

FilterCascade& FilterCascade::lowPassStop(int order, double stopHz, double stopDb, double sampleRate)
{
    return appendStop(false, order, stopHz, stopDb, sampleRate);
}

FilterCascade& FilterCascade::highPassStop(int order, double stopHz, double stopDb, double sampleRate)
{
    return appendStop(true, order, stopHz, stopDb, sampleRate);
}

void FilterCascade::reserve(int order)
{
    if (order < 2 || order % 2 != 0 || count_ + order / 2 > maxSections)
        throw std::invalid_argument("FilterCascade: even order within the section budget");
}

FilterCascade& FilterCascade::append(bool high, int order, double cutoffHz, double sampleRate)
{
    reserve(order);
    const double w0 = 2.0 * M_PI * cutoffHz / sampleRate;
    const double c = std::cos(w0);
    for (int k = 0; k < order / 2; ++k) {
        // The Butterworth pole pairs, each one second-order section of its own Q.
        const double q = 1.0 / (2.0 * std::cos((2 * k + 1) * M_PI / (2.0 * order)));
        const double alpha = std::sin(w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        const double b0 = (high ? (1.0 + c) : (1.0 - c)) / 2.0;
        const double b1 = high ? -(1.0 + c) : (1.0 - c);
        stk::BiQuad& s = sections_[count_++];
        s.setCoefficients(b0 / a0, b1 / a0, b0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0, true);
    }
    return *this;
}

FilterCascade& FilterCascade::appendStop(bool high, int order, double stopHz, double stopDb, double sampleRate)
{
    reserve(order);
    if (!(stopDb > 0.0))
        throw std::invalid_argument("FilterCascade: a stop band below the pass band");
    // The analogue prototype's poles are the reciprocals of a Chebyshev low-pass's, its
    // zeros on the imaginary axis beyond the stop edge (here 1); each pair is one section,
    // scaled to the stop frequency, prewarped, and mapped by the bilinear transform
    // s = (1 - 1/z) / (1 + 1/z), whose usual factor of twice the rate cancels out.
    const double epsilon = 1.0 / std::sqrt(std::pow(10.0, stopDb / 10.0) - 1.0);
    const double mu = std::asinh(1.0 / epsilon) / order;
    const double ws = std::tan(M_PI * stopHz / sampleRate);
    for (int i = 0; i < order / 2; ++i) {
        const double theta = (2 * i + 1) * M_PI / (2.0 * order);
        const std::complex<double> pole =
            1.0 / std::complex<double>(-std::sinh(mu) * std::sin(theta), std::cosh(mu) * std::cos(theta));
        const double zero2 = 1.0 / (std::cos(theta) * std::cos(theta));
        const double pole2 = std::norm(pole);
        const double damping = -2.0 * pole.real();
        // Unit gain in the pass band: at DC for the low-pass, at the top for the high-pass.
        const double g = pole2 / zero2;
        // Low-pass (s/ws): (s^2 + zero2 ws^2) / (s^2 + damping ws s + pole2 ws^2);
        // high-pass (ws/s): (zero2 s^2 + ws^2) / (pole2 s^2 + damping ws s + ws^2).
        const double b2 = g * (high ? zero2 : 1.0), b0 = g * (high ? 1.0 : zero2) * ws * ws;
        const double a2 = high ? pole2 : 1.0, a1 = damping * ws, a0 = (high ? 1.0 : pole2) * ws * ws;
        const double n0 = b2 + b0, n1 = 2.0 * (b0 - b2), n2 = n0;
        const double d0 = a2 + a1 + a0, d1 = 2.0 * (a0 - a2), d2 = a2 - a1 + a0;
        sections_[count_++].setCoefficients(n0 / d0, n1 / d0, n2 / d0, d1 / d0, d2 / d0, true);
    }
    return *this;
}
