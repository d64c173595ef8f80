#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <variant>

// An audio file opened for reading block by block. The readers fill a file that ends before the
// length its header announces with silence; this one notices, so a truncated input fails.
class InputFile final
{
public:
    // Mono or stereo WAV, AIFF or FLAC; otherwise a one-line reason.
    static std::variant<std::unique_ptr<InputFile>, juce::String> open (const juce::File& file,
                                                                        juce::AudioFormatManager& formats);

    juce::AudioFormatReader& reader() const { return *audio; }
    const juce::File& file() const { return source; }

    // True once a read of sample data has come back short: the file ends early.
    bool endedEarly() const;

    ~InputFile();

private:
    class WatchedStream;

    InputFile (const juce::File& file, std::unique_ptr<juce::AudioFormatReader> reader, WatchedStream& stream);

    juce::File source;
    std::unique_ptr<juce::AudioFormatReader> audio;
    WatchedStream& watched;
};
