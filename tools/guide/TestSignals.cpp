/*
 * Builds the sine, ramp and impulse that are fed to the plug-in, and cuts the settling time off
 * what comes back. The ramp and the impulse place their event at `settle`, so index 0 of
 * fromSettle() lines up with it.
 */
#include "TestSignals.h"

#include <cmath>
#include <numbers>

namespace testSignals
{
std::vector<float> sine (double frequency, float amplitude, double seconds)
{
    std::vector<float> samples ((size_t) std::lround (seconds * sampleRate));

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * (float) std::sin (2.0 * std::numbers::pi * frequency * (double) i / sampleRate);

    return samples;
}

std::vector<float> ramp()
{
    std::vector<float> samples ((size_t) (settle + rampLength), -1.0f);

    // Dividing by rampLength - 1 makes the last sample land on +1.
    for (int i = 0; i < rampLength; ++i)
        samples[(size_t) (settle + i)] = -1.0f + 2.0f * (float) i / (float) (rampLength - 1);

    return samples;
}

std::vector<float> fromSettle (const std::vector<float>& rendered)
{
    if (rendered.size() <= (size_t) settle)
        return {};

    return { rendered.begin() + settle, rendered.end() };
}

std::vector<float> impulse (int length)
{
    std::vector<float> samples ((size_t) length, 0.0f);
    // `length` must be greater than `settle`, or this writes past the end.
    samples[(size_t) settle] = impulseLevel;
    return samples;
}
} // namespace testSignals
