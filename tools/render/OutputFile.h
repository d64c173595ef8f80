#pragma once

#include "AudioFileFormats.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <variant>
#include <vector>

// An audio file that appears at its destination only when complete: it is written beside it
// under a temporary name, renamed onto it by commit(), and removed otherwise, also when SIGINT
// or SIGTERM ends the program. The format follows the destination's extension; WAV files beyond
// 4 GiB are written as RF64.
class OutputFile final
{
public:
    // `numFrames` is the length to come, so that a format that cannot hold it is refused now.
    static std::variant<std::unique_ptr<OutputFile>, juce::String>
    create (const juce::File& destination, int sampleRate, int numChannels, SampleFormat samples, juce::int64 numFrames);

    ~OutputFile();

    // Appends the first `frames` of `audio`; false if the file could not take them.
    bool write (const juce::AudioBuffer<float>& audio, int frames);

    const juce::File& temporary() const { return partial; }

    // Finishes the file and renames it onto the destination; empty on success.
    juce::String commit();

private:
    struct Sink;

    OutputFile (const juce::File& destination, const juce::File& partial, SampleFormat samples);

    juce::File destination, partial;
    SampleFormat sampleFormat;
    int cleanupSlot = -1;
    std::unique_ptr<Sink> sink;
    std::vector<float> interleaved;
    std::vector<int> integers;
};
