#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Peak and RMS of a stream of audio over its finite samples; NaN and infinities are counted
// apart, so that they are reported as what they are and never pass for silence.
class LevelMeter final
{
public:
    void add (const juce::AudioBuffer<float>& audio, int numSamples);

    double peak() const { return peakLevel; }
    double rms() const;
    juce::int64 samples() const { return count; }
    juce::int64 nonFinite() const { return nonFiniteCount; }

private:
    double peakLevel = 0.0, sumOfSquares = 0.0;
    juce::int64 count = 0, nonFiniteCount = 0;
};
