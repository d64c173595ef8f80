#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <random>

namespace quorby::test
{
// A stereo (or mono) signal with different content on each channel.
inline juce::AudioBuffer<float> makeSignal (int numChannels, int numSamples, unsigned seed = 1)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-0.1f, 0.1f);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, 0.6f * std::sin (0.013f * (float) i * (float) (c + 1)) + noise (random));

    return buffer;
}

inline juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& source, int start, int length)
{
    juce::AudioBuffer<float> result (source.getNumChannels(), length);

    for (int c = 0; c < source.getNumChannels(); ++c)
        result.copyFrom (c, 0, source, c, start, length);

    return result;
}

inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}
} // namespace quorby::test
