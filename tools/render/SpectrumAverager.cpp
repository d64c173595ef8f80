/*
 * Gathers samples into half-overlapping frames, adds the power of each windowed frame to a running
 * sum per bin, and turns that sum into a level curve on request: push fills the frame and calls
 * analyse when it is full, and series averages and scales.
 */
#include "SpectrumAverager.h"

SpectrumAverager::SpectrumAverager (double sampleRate) :
    rate (sampleRate)
{
}

void SpectrumAverager::push (const float* samples, int numSamples)
{
    while (numSamples > 0)
    {
        const auto count = juce::jmin (numSamples, size - filled);
        std::copy_n (samples, count, frame.begin() + filled);
        filled += count;
        samples += count;
        numSamples -= count;

        if (filled == size)
        {
            analyse();
            // The newer half becomes the start of the next frame, so after the first window every
            // further 16384 samples complete another.
            std::copy (frame.begin() + hop, frame.end(), frame.begin());
            filled = size - hop;
        }
    }
}

void SpectrumAverager::analyse()
{
    std::fill (work.begin(), work.end(), 0.0f);
    std::copy_n (frame.begin(), filled, work.begin());
    window.multiplyWithWindowingTable (work.data(), (size_t) size);
    fft.performFrequencyOnlyForwardTransform (work.data());

    for (size_t bin = 0; bin < power.size(); ++bin)
        power[bin] += (double) work[bin] * (double) work[bin];

    ++windows;
}

plotter::Series SpectrumAverager::series (const juce::String& title)
{
    // Once a full window has been analysed, a partly filled last frame stays out of the average.
    if (windows == 0 && filled > 0)
        analyse();

    plotter::Series result { title, {} };
    // A full-scale sine centred on a bin reads about size * 0.35875 / 2 there, so this factor
    // brings it to 1, or 0 dB.
    const auto scale = 2.0 / (size * 0.35875); // the window's coherent gain

    for (size_t bin = 1; bin < power.size(); ++bin)
    {
        const auto magnitude = windows > 0 ? std::sqrt (power[bin] / windows) : 0.0;
        result.points.emplace_back ((double) bin * rate / size, juce::Decibels::gainToDecibels (magnitude * scale, -160.0));
    }

    return result;
}
