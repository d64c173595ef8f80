#pragma once

#include "Plotter.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// The average power spectrum of one channel over a whole stream (Welch's method: Blackman-Harris
// windows overlapping by half), fed block by block so that memory does not grow with the length.
class SpectrumAverager final
{
public:
    static constexpr int order = 15, size = 1 << order, hop = size / 2;

    explicit SpectrumAverager (double sampleRate);

    void push (const float* samples, int numSamples);

    // Level in dBFS (a full-scale sine reads 0 dB) per bin up to Nyquist. A stream shorter than
    // one window is analysed zero-padded.
    plotter::Series series (const juce::String& title);

    int windowsAnalysed() const { return windows; }

private:
    void analyse();

    double rate;
    juce::dsp::FFT fft { order };
    juce::dsp::WindowingFunction<float> window { (size_t) size, juce::dsp::WindowingFunction<float>::blackmanHarris, false };
    std::vector<float> frame = std::vector<float> ((size_t) size, 0.0f), work = std::vector<float> ((size_t) size * 2, 0.0f);
    std::vector<double> power = std::vector<double> ((size_t) size / 2 + 1, 0.0);
    int filled = 0, windows = 0;
};
