/*
 * Measures the plug-in's magnitude response at four oversampling factors by sending it one impulse
 * and taking the Fourier transform of what comes back. measure() sets each factor, prepares the
 * plug-in again and turns the spectrum into points spread along a logarithmic frequency axis. It
 * works on the caller's own instance, so it saves the state first and puts it back at the end.
 */
#include "ResponseProbe.h"

#include <juce_dsp/juce_dsp.h>

namespace responseProbe
{
namespace
{
constexpr int order = 16, length = 1 << order, pointsPerSeries = 1500;

// The impulse response of the prepared plug-in, its first channel.
std::vector<float> impulseResponse (juce::AudioPluginInstance& plugin, int blockSize)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    block.clear();
    plugin.processBlock (block, midi); // the first block after a change is the dry one

    // The transform works in place and needs twice its length in floats; the second half starts as
    // zeros.
    std::vector<float> response ((size_t) length * 2, 0.0f);

    for (int start = 0; start < length; start += blockSize)
    {
        const auto count = juce::jmin (blockSize, length - start);
        // Refers to the start of `block` without copying. The last piece may be shorter: blocks of
        // 3000 leave 2536 of the 65536 samples.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, 0, count);
        view.clear();

        if (start == 0)
            for (int c = 0; c < 2; ++c)
                view.setSample (c, 0, impulseLevel);

        plugin.processBlock (view, midi);
        std::copy_n (view.getReadPointer (0), count, response.begin() + start);
    }

    return response;
}
} // namespace

std::vector<plotter::Series> measure (HostedQuorby& host, double sampleRate, int blockSize)
{
    auto& plugin = host.instance();
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);

    const juce::StringArray factors { "1x", "2x", "4x", "8x" };
    juce::dsp::FFT fft (order);
    std::vector<plotter::Series> responses;
    const auto nyquist = sampleRate / 2.0;

    for (const auto& factor : factors)
    {
        host.set ("oversampling", factor);
        plugin.prepareToPlay (sampleRate, blockSize);
        auto spectrum = impulseResponse (plugin, blockSize);
        fft.performFrequencyOnlyForwardTransform (spectrum.data());

        plotter::Series series { factor, {} };
        auto lastBin = 0;

        for (int i = 0; i < pointsPerSeries; ++i)
        {
            const auto frequency = 20.0 * std::pow (nyquist / 20.0, i / (pointsPerSeries - 1.0));
            const auto bin = juce::jlimit (1, length / 2, juce::roundToInt (frequency * length / sampleRate));

            // At low frequencies neighbouring steps round to one bin, plotted once: at 48000 Hz,
            // 20 Hz and the next step both give bin 27.
            if (bin == lastBin)
                continue;

            lastBin = bin;
            // An impulse has the same magnitude, its height, at every frequency, so dividing by
            // that gives the gain.
            const auto gain = (double) spectrum[(size_t) bin] / (double) impulseLevel;
            series.points.emplace_back (bin * sampleRate / length, juce::Decibels::gainToDecibels (gain, -160.0));
        }

        responses.push_back (std::move (series));
    }

    plugin.releaseResources();
    plugin.setStateInformation (saved.getData(), (int) saved.getSize());
    return responses;
}
} // namespace responseProbe
