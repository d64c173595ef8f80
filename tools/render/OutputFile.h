#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <variant>

// An audio file that appears at its destination only when complete: it is written beside it
// under a temporary name, renamed onto it by commit(), and removed otherwise, also when SIGINT
// or SIGTERM ends the program. The format follows the destination's extension; WAV files beyond
// 4 GiB are written as RF64.
class OutputFile final
{
public:
    // `numSamples` is the length to come, so that a format that cannot hold it is refused now.
    static std::variant<std::unique_ptr<OutputFile>, juce::String> create (const juce::File& destination,
                                                                           juce::AudioFormatManager& formats,
                                                                           double sampleRate,
                                                                           int numChannels,
                                                                           int bits,
                                                                           juce::int64 numSamples);

    ~OutputFile();

    juce::AudioFormatWriter& writer() const { return *audio; }
    const juce::File& temporary() const { return partial; }

    // Finishes the file and renames it onto the destination; empty on success.
    juce::String commit();

private:
    OutputFile (const juce::File& destination, const juce::File& partial);

    juce::File destination, partial;
    int cleanupSlot = -1;
    std::unique_ptr<juce::AudioFormatWriter> audio;
};
