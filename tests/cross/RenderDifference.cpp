// quorby-render-difference: the peak difference of two renders of the same settings, in dBFS.
// Usage: quorby-render-difference [--limit DB] EXPECTED.wav ACTUAL.wav
// Prints "peak difference D dBFS over N frames" (or that they are identical); exits 1 when the
// files differ in layout, or when a limit is given and the difference reaches it, and 2 for a
// command line it cannot use.
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>

namespace
{
std::unique_ptr<juce::AudioFormatReader> open (juce::AudioFormatManager& formats, const juce::String& path)
{
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (juce::File::getCurrentWorkingDirectory().getChildFile (path)));

    if (reader == nullptr)
        std::cerr << "quorby-render-difference: cannot read " << path << '\n';

    return reader;
}

bool sameLayout (const juce::AudioFormatReader& a, const juce::AudioFormatReader& b)
{
    return a.numChannels == b.numChannels && a.lengthInSamples == b.lengthInSamples && a.sampleRate == b.sampleRate;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    auto limit = std::numeric_limits<double>::infinity();
    if (args.size() == 4 && args[0] == "--limit")
    {
        limit = args[1].getDoubleValue();
        args.removeRange (0, 2);
    }
    if (args.size() != 2)
    {
        std::cerr << "usage: quorby-render-difference [--limit DB] EXPECTED.wav ACTUAL.wav\n";
        return 2;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto expected = open (formats, args[0]);
    const auto actual = open (formats, args[1]);
    if (expected == nullptr || actual == nullptr)
        return 1;

    if (! sameLayout (*expected, *actual))
    {
        std::cerr << "quorby-render-difference: the files differ in channels, length or rate\n";
        return 1;
    }

    constexpr int chunk = 8192;
    const auto channels = static_cast<int> (expected->numChannels);
    juce::AudioBuffer<float> a (channels, chunk), b (channels, chunk);
    float peak = 0.0f;

    for (juce::int64 start = 0; start < expected->lengthInSamples; start += chunk)
    {
        const auto count = static_cast<int> (std::min<juce::int64> (chunk, expected->lengthInSamples - start));
        if (! expected->read (&a, 0, count, start, true, true) || ! actual->read (&b, 0, count, start, true, true))
        {
            std::cerr << "quorby-render-difference: a read failed at frame " << start << '\n';
            return 1;
        }

        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < count; ++i)
            {
                const auto difference = std::abs (a.getSample (channel, i) - b.getSample (channel, i));
                // A NaN on either side is as different as can be.
                peak = std::isnan (difference) ? std::numeric_limits<float>::infinity() : std::max (peak, difference);
            }
    }

    const auto frames = juce::String (expected->lengthInSamples) + " frames\n";
    if (peak == 0.0f)
    {
        std::cout << "identical, sample for sample, over " << frames;
        return 0;
    }

    const auto decibels = 20.0 * std::log10 (static_cast<double> (peak));
    std::cout << "peak difference " << juce::String (decibels, 1) << " dBFS over " << frames;
    return decibels < limit ? 0 : 1;
}
