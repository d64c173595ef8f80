#pragma once

#include "AudioFileFormats.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <variant>

// An audio file opened for reading from start to end, by libsndfile, and judged before anything
// is rendered from it: one or two channels, a rate a host runs at, audio present. libsndfile
// reads a file whose audio ends before its header says as far as the audio goes; this one
// notices, so that the render can say so.
class InputFile final
{
public:
    static constexpr int lowestRate = 8000, highestRate = 768000;

    // A file that can be rendered; otherwise a one-line reason that names it.
    static std::variant<std::unique_ptr<InputFile>, juce::String> open (const juce::File& file);
    // The same from any stream, `name` standing for the file in messages.
    static std::variant<std::unique_ptr<InputFile>, juce::String> open (std::unique_ptr<juce::InputStream> stream,
                                                                        const juce::String& name);

    ~InputFile();

    const juce::String& name() const { return fileName; }
    int sampleRate() const;
    int numChannels() const;
    // The length its header announces, which the audio may fall short of.
    juce::int64 lengthInFrames() const;
    // The samples as stored; compressed audio counts as 24-bit.
    SampleFormat sampleFormat() const;
    // True for uncompressed integer samples, which read as exact fractions within [-1, 1].
    bool holdsPlainIntegers() const;
    // libsndfile's code of the container and encoding (SF_FORMAT_*).
    int formatCode() const;

    // Reads the next frames into the start of `destination` (which has numChannels() channels),
    // at most its length; returns how many, fewer only at the end of the audio.
    int read (juce::AudioBuffer<float>& destination);

    // True once the audio has been found to end before the length its header announces, or to
    // be damaged part-way, so that the reads stopped early.
    bool endedEarly() const;

private:
    struct Source;

    InputFile (std::unique_ptr<Source> source, const juce::String& name);

    std::unique_ptr<Source> source;
    juce::String fileName;
    std::vector<float> interleaved;
    juce::int64 framesRead = 0;
    bool cameUpShort = false;
};
