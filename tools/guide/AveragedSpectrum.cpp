/*
 * Averages the power spectra of half-overlapping windows, then answers level questions from the
 * result. The constructor does all the transforms; the queries only read the stored power, so they
 * can be called in any order. Power is averaged rather than magnitude, and converted to decibels
 * only when asked.
 */
#include "AveragedSpectrum.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

AveragedSpectrum::AveragedSpectrum (const std::vector<float>& samples, double sampleRate) :
    rate (sampleRate),
    power ((size_t) size / 2 + 1, 0.0)
{
    juce::dsp::FFT fft (order);
    std::vector<float> window ((size_t) size);
    // The last argument turns normalisation off, so the window's own sum has to supply the
    // full-scale reference.
    juce::dsp::WindowingFunction<float>::fillWindowingTables (
        window.data(), (size_t) size, juce::dsp::WindowingFunction<float>::blackmanHarris, false);

    double windowSum = 0.0;

    for (const auto w : window)
        windowSum += (double) w;

    // A sine of amplitude A gives a peak of A * sum(w) / 2.
    fullScale = windowSum / 2.0;

    // The transform works in place and needs twice its size, though only the first half is filled
    // with input.
    std::vector<float> work ((size_t) size * 2);
    int frames = 0;
    const auto length = (int) samples.size();

    // A signal shorter than one window is analysed zero-padded, as one frame.
    for (int start = 0; frames == 0 || start + size <= length; start += size / 2)
    {
        std::fill (work.begin(), work.end(), 0.0f);

        for (int i = 0; i < size && start + i < length; ++i)
            work[(size_t) i] = samples[(size_t) (start + i)] * window[(size_t) i];

        fft.performFrequencyOnlyForwardTransform (work.data());

        for (size_t bin = 0; bin < power.size(); ++bin)
            power[bin] += (double) work[bin] * (double) work[bin];

        ++frames;
    }

    for (auto& p : power)
        p /= frames;
}

double AveragedSpectrum::levelDb (int bin) const
{
    // The floor keeps an empty bin from taking the logarithm of zero.
    return 10.0 * std::log10 (std::max (power[(size_t) bin], 1.0e-30)) - 20.0 * std::log10 (fullScale);
}

double AveragedSpectrum::peakLevelDb (double frequencyHz) const
{
    const auto centre = (int) std::lround (frequencyHz * size / rate);
    auto peak = -300.0;

    // The range is clamped to existing bins. A frequency too far above the band leaves it empty
    // and gives -300.
    for (auto bin = std::max (0, centre - mainLobeBins); bin <= std::min (numBins() - 1, centre + mainLobeBins); ++bin)
        peak = std::max (peak, levelDb (bin));

    return peak;
}

double AveragedSpectrum::nonHarmonicShareDb (double fundamental) const
{
    double harmonic = 0.0, other = 0.0;
    const auto binWidth = rate / size;

    // DC is left out: it is neither the sine's nor aliasing's.
    for (int bin = mainLobeBins; bin < numBins(); ++bin)
    {
        const auto f = bin * binWidth;
        // With a fundamental of 1000 Hz, 1490 Hz is measured against 1000 and 1510 Hz against
        // 2000. Below 500 Hz the nearest multiple is zero, which counts as other.
        const auto nearest = std::round (f / fundamental) * fundamental;

        if (nearest > 0.0 && std::abs (f - nearest) < mainLobeBins * binWidth)
            harmonic += power[(size_t) bin];
        else
            other += power[(size_t) bin];
    }

    return 10.0 * std::log10 (std::max (other, 1.0e-30) / (harmonic + other));
}
