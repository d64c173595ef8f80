/*
 * Measures how much of a hard-driven sine's output energy lies away from its harmonics, and
 * expects every oversampling step to more than halve that share. The helper plays the tone through
 * a fresh processor for each setting and sorts the bins of one windowed spectrum into harmonic and
 * other power.
 */
#include "support/ProcessorFixture.h"

#include <cmath>

using namespace quorby::test;

namespace
{
// Energy of a driven 7 kHz sine's output at frequencies that are not harmonics of 7 kHz,
// relative to the total: what oversampling exists to push down.
double aliasedEnergyRatio (int oversamplingIndex)
{
    constexpr double rate = 48000.0, frequency = 7000.0;
    constexpr int block = 512, fftOrder = 14, fftSize = 1 << fftOrder;

    TarnhollowAudioProcessor processor;
    setPlain (processor, "oversampling", (float) oversamplingIndex);
    setPlain (processor, "saturationType", 0.0f);
    setPlain (processor, "saturator", 30.0f);
    setPlain (processor, "drywet", 1.0f);
    processor.prepareToPlay (rate, block);

    // Eight extra blocks keep the start-up out of the analysed tail. The sum, 20480, is exactly 40
    // blocks, so the copies below end with the vector.
    const int total = fftSize + 8 * block;
    std::vector<float> output ((size_t) total);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += block)
    {
        juce::AudioBuffer<float> buffer (2, block);

        for (int i = 0; i < block; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (
                    c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (start + i) / rate));

        processor.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), block, output.begin() + start);
    }

    // The in-place transform needs twice fftSize floats; only the first half is filled with
    // samples.
    std::vector<float> spectrum (2 * fftSize, 0.0f);
    juce::dsp::WindowingFunction<float> window ((size_t) fftSize, juce::dsp::WindowingFunction<float>::blackmanHarris, false);
    std::copy_n (output.end() - fftSize, fftSize, spectrum.begin());
    window.multiplyWithWindowingTable (spectrum.data(), (size_t) fftSize);
    juce::dsp::FFT (fftOrder).performFrequencyOnlyForwardTransform (spectrum.data());

    double harmonic = 0.0, other = 0.0;
    const auto binWidth = rate / fftSize;

    for (int bin = 1; bin < fftSize / 2; ++bin)
    {
        const auto f = bin * binWidth;
        // Above 24 kHz harmonics fold back: the fifth, 35 kHz, lands at 13 kHz, whose nearest
        // harmonic is 14 kHz, so it counts as other. Below 3.5 kHz this rounds to 0, which is no
        // harmonic.
        const auto nearestHarmonic = std::round (f / frequency) * frequency;
        const auto magnitude = (double) spectrum[(size_t) bin];
        const auto power = magnitude * magnitude;

        // Eight bins are about 23 Hz, wide enough for the window's main lobe around a harmonic.
        if (nearestHarmonic > 0.0 && std::abs (f - nearestHarmonic) < 8 * binWidth)
            harmonic += power;
        else
            other += power;
    }

    return other / (harmonic + other);
}
} // namespace

TEST (Aliasing, FallsWithEveryStepUpInOversampling)
{
    double previous = 0.0;

    for (int index = 0; index < 4; ++index)
    {
        const auto ratio = aliasedEnergyRatio (index);
        std::cout << (1 << index) << "x: non-harmonic energy " << 10.0 * std::log10 (ratio) << " dB of the total\n";

        // The first setting has no predecessor and only supplies the starting ratio.
        if (index > 0)
        {
            EXPECT_LT (ratio, previous * 0.5) << "at " << (1 << index) << "x";
        }

        previous = ratio;
    }
}
