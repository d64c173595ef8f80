#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The built-in demo: a short stereo phrase, a decaying chord and a rising sweep, so that
// harmonics and aliasing show.
namespace demoSignal
{
constexpr double sampleRate = 48000.0;

juce::AudioBuffer<float> make();
} // namespace demoSignal
