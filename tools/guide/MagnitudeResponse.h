#pragma once

#include <utility>
#include <vector>

// The magnitude response of a (nearly) linear system from its response to an impulse, in dB
// relative to unity gain.
class MagnitudeResponse final
{
public:
    static constexpr int order = 16, size = 1 << order;

    // `response` starts at the impulse; it is cut or zero-padded to `size` samples.
    MagnitudeResponse (const std::vector<float>& response, float impulseLevel, double sampleRate);

    double gainDb (double frequencyHz) const;

    struct Notch
    {
        double frequency, depthDb;
    };

    // Every local minimum deeper than `belowDb` between two frequencies, from the lowest up.
    std::vector<Notch> notches (double from, double to, double belowDb) const;

    // The lowest and the highest gain between two frequencies.
    std::pair<double, double> gainRange (double from, double to) const;

    // Points log-spaced from 20 Hz to Nyquist, for a plot.
    std::vector<std::pair<double, double>> logSpaced (int points) const;

private:
    double rate;
    std::vector<double> gains;
};
