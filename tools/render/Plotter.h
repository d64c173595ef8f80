#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Draws plots as PNG files with gnuplot, if the machine has it; messages say plainly if not.
namespace plotter
{
struct Series
{
    juce::String title;
    std::vector<std::pair<double, double>> points;
};

// Empty on success, otherwise a one-line reason.
juce::String plot (const juce::File& png,
                   const juce::String& title,
                   const juce::String& xLabel,
                   const juce::String& yLabel,
                   const std::vector<Series>& series,
                   bool logX);

// Magnitude spectrum in dB (relative to full scale) of channel 0, Blackman-Harris windowed.
Series spectrum (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::String& title);
} // namespace plotter
