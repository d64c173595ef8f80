#pragma once

#include <vector>

// The average power spectrum of a mono signal (Blackman-Harris windows overlapping by half), read
// as levels in dB relative to a full-scale sine, so that a sine of amplitude A reads 20 log10 A.
class AveragedSpectrum final
{
public:
    static constexpr int order = 15, size = 1 << order;

    AveragedSpectrum (const std::vector<float>& samples, double sampleRate);

    int numBins() const { return (int) power.size(); }
    double frequency (int bin) const { return bin * rate / size; }
    double levelDb (int bin) const;

    // The strongest bin within the window's main lobe around a frequency.
    double peakLevelDb (double frequencyHz) const;

    // The energy further than the main lobe from every multiple of the fundamental, relative to the
    // whole output's, in dB: what aliasing adds to a driven sine.
    double nonHarmonicShareDb (double fundamental) const;

private:
    static constexpr int mainLobeBins = 8;

    double rate;
    std::vector<double> power;
    double fullScale = 1.0;
};
