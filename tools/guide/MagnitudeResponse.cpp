/*
 * Turns an impulse response into a table of gains in dB, one per FFT bin from 0 Hz to Nyquist, and
 * looks things up in it. The constructor does the transform once, and the queries then read the
 * same unchanged table. They go from hertz to bins by frequency * size / rate and back by the
 * inverse; at 48 kHz a bin is 48000 / 65536, about 0.73 Hz.
 */
#include "MagnitudeResponse.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

MagnitudeResponse::MagnitudeResponse (const std::vector<float>& response, float impulseLevel, double sampleRate) :
    rate (sampleRate)
{
    // The transform works in place and needs room for twice its size.
    std::vector<float> work ((size_t) size * 2, 0.0f);
    std::copy_n (response.begin(), std::min (response.size(), (size_t) size), work.begin());
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (work.data());

    gains.resize ((size_t) size / 2 + 1);

    // The floor of 1e-12 keeps log10 away from zero, so an empty bin reads -240 dB.
    for (size_t bin = 0; bin < gains.size(); ++bin)
        gains[bin] = 20.0 * std::log10 (std::max ((double) work[bin] / (double) impulseLevel, 1.0e-12));
}

double MagnitudeResponse::gainDb (double frequencyHz) const
{
    const auto bin = std::clamp ((int) std::lround (frequencyHz * size / rate), 0, (int) gains.size() - 1);
    return gains[(size_t) bin];
}

std::vector<MagnitudeResponse::Notch> MagnitudeResponse::notches (double from, double to, double belowDb) const
{
    // Both ends stay one bin inside the table, because the test below reads a neighbour on each
    // side.
    const auto first = std::max (1, (int) std::lround (from * size / rate));
    const auto last = std::min ((int) gains.size() - 2, (int) std::lround (to * size / rate));
    std::vector<Notch> found;

    for (auto bin = first; bin <= last; ++bin)
    {
        const auto gain = gains[(size_t) bin];

        // With <= on the left and < on the right, a flat-bottomed dip counts once, at its last
        // bin.
        if (gain < belowDb && gain <= gains[(size_t) bin - 1] && gain < gains[(size_t) bin + 1])
            found.push_back ({ bin * rate / size, gain });
    }

    return found;
}

std::pair<double, double> MagnitudeResponse::gainRange (double from, double to) const
{
    const auto first = gains.begin() + std::clamp ((long) std::lround (from * size / rate), 0L, (long) gains.size() - 1);
    const auto last = gains.begin() + std::clamp ((long) std::lround (to * size / rate), 0L, (long) gains.size() - 1);
    const auto [lowest, highest] = std::minmax_element (first, last + 1);
    return { *lowest, *highest };
}

std::vector<std::pair<double, double>> MagnitudeResponse::logSpaced (int points) const
{
    std::vector<std::pair<double, double>> result;
    const auto nyquist = rate / 2.0;
    auto lastBin = -1;

    for (int i = 0; i < points; ++i)
    {
        // Runs from 20 Hz at i = 0 to Nyquist at the last point; `points` must be at least 2, or
        // the exponent is 0 / 0.
        const auto f = 20.0 * std::pow (nyquist / 20.0, i / (points - 1.0));
        const auto bin = std::min ((int) std::lround (f * size / rate), (int) gains.size() - 1);

        // Low points crowd into the same bin: with 800 points at 48 kHz, the second and third
        // (27.55 and 27.80) both round to bin 28, which is listed once.
        if (bin != lastBin)
            result.emplace_back (bin * rate / size, gains[(size_t) bin]);

        lastBin = bin;
    }

    return result;
}
