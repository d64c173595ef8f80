#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// How a file stores its samples: integers of a bit depth, or 32-bit floats.
struct SampleFormat
{
    int bits = 24;
    bool isFloat = false;

    static constexpr SampleFormat float32() { return { 32, true }; }

    juce::String describe() const { return juce::String (bits) + (isFloat ? "-bit float" : "-bit"); }
    bool operator== (const SampleFormat& other) const { return bits == other.bits && isFloat == other.isFloat; }
};

// The file formats quorby-render writes, chosen by extension. It reads whatever libsndfile
// reads; it writes the lossless containers a render is kept in.
class AudioFileFormats final
{
public:
    struct Writable
    {
        const char* extension; // as --format takes it
        const char* name;
        int majorFormat; // libsndfile's SF_FORMAT_* container
    };

    // The format for a file extension (".wav", ".aiff", ...), if one is written.
    static std::optional<Writable> forExtension (const juce::String& extension);

    // "wav, aif, flac, caf or w64": for messages and the help.
    static juce::String extensions();

    // Why a file of this name is not written: its extension names no format written.
    static juce::String unknownFormat (const juce::File& file);

    // libsndfile's full format code for samples of `samples` in `format`, if it can hold them
    // (perhaps in wider ones).
    static std::optional<int> formatCode (const Writable& format, SampleFormat samples, int numChannels, int sampleRate);

    AudioFileFormats() = delete;
};
