/*
 * Builds repeatable test signals and compares buffers. The gapped signal is laid out from a table
 * of parts, and its recorded gaps use the same sample positions as its audio, so a test can slice
 * the signal or change parameters at a known silent place. The checks look at every sample of
 * every channel.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace quorby::test
{
// A stereo (or mono) signal with different content on each channel.
inline juce::AudioBuffer<float> makeSignal (int numChannels, int numSamples, unsigned seed = 1)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // Seeded explicitly, so equal arguments give the same signal again within a build. The
    // channels draw in turn from this one generator, so their noise differs too.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-0.1f, 0.1f);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, 0.6f * std::sin (0.013f * (float) i * (float) (c + 1)) + noise (random));

    return buffer;
}

// A stereo signal with digital silence between its parts: bursts, single impulses of either sign,
// values at the smallest normal float, a burst of 1e20, DC that stops. The gaps are shorter and
// longer than the oversampled section takes to settle; `gaps` holds where each one starts and
// its length, for parameter changes inside them.
struct GappedSignal
{
    juce::AudioBuffer<float> audio;
    std::vector<std::pair<int, int>> gaps;
};

inline GappedSignal makeSignalWithSilentGaps()
{
    constexpr auto smallest = std::numeric_limits<float>::min();
    // Each part is a length and a function of channel and index within the part. An empty function
    // marks a gap.
    const std::vector<std::pair<int, std::function<float (int, int)>>> parts {
        { 600, [] (int c, int i) { return 0.8f * std::sin (0.05f * (float) (i + 40 * c)); } },
        { 300, {} },
        { 1, [] (int c, int) { return c == 0 ? 1.0f : -1.0f; } },
        { 2500, {} },
        { 64, [=] (int c, int i) { return ((i + c) % 2 == 0 ? -1.0f : 1.0f) * smallest * (float) (1 + i % 3); } },
        { 4000, {} },
        { 100, [] (int c, int i) { return 1.0e20f * std::sin (0.3f * (float) (i + c)); } },
        { 12000, {} },
        { 800, [] (int c, int) { return c == 0 ? 0.5f : -0.25f; } },
        { 5000, {} },
        { 1, [] (int, int) { return -0.7f; } },
        { 40, {} },
        { 3, [] (int c, int i) { return (c == 0 ? -0.3f : 0.2f) * (float) (i + 1); } },
        { 3000, {} },
        { 400, [] (int c, int i) { return 0.3f * std::sin (0.11f * (float) i + (float) c); } },
        { 1000, {} },
    };

    auto length = 0;

    for (const auto& part : parts)
        length += part.first;

    GappedSignal signal { juce::AudioBuffer<float> (2, length), {} };
    // The buffer's constructor leaves its samples unset, and gaps write nothing, so their silence
    // comes from this call.
    signal.audio.clear();
    auto start = 0;

    for (const auto& [partLength, value] : parts)
    {
        if (value)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < partLength; ++i)
                    signal.audio.setSample (c, start + i, value (c, i));
        }
        else
        {
            // The first gap is stored as 600, 300. The single impulse after it takes sample 900,
            // so the second is stored as 901, 2500.
            signal.gaps.emplace_back (start, partLength);
        }

        // Advances past sounding parts and gaps alike, which keeps the stored starts in step with
        // the audio.
        start += partLength;
    }

    return signal;
}

inline juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& source, int start, int length)
{
    // The range from start to start + length must lie within the source.
    juce::AudioBuffer<float> result (source.getNumChannels(), length);

    for (int c = 0; c < source.getNumChannels(); ++c)
        result.copyFrom (c, 0, source, c, start, length);

    return result;
}

inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Must come first, as the comparison below uses the sizes of a for both buffers.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    // Compares bits, not values: 0.0 and -0.0 count as different, while NaNs with the same bits
    // count as equal.
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

// False for an infinity or a NaN. The 1e20 burst is still finite, and an empty buffer passes.
inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}
} // namespace quorby::test
