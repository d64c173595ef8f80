/*
 * Maps a file extension to a container and a container plus sample format to a libsndfile format
 * code. One table drives the lookup, the list shown in messages and the choice of code, so a
 * format added there reaches all three. Whether a combination can be written is left to
 * libsndfile's own check.
 */
#include "AudioFileFormats.h"

#include <sndfile.h>

#include <array>

namespace
{
constexpr std::array<AudioFileFormats::Writable, 5> writable { { { "wav", "WAV", SF_FORMAT_WAV },
                                                                 { "aif", "AIFF", SF_FORMAT_AIFF },
                                                                 { "flac", "FLAC", SF_FORMAT_FLAC },
                                                                 { "caf", "CAF", SF_FORMAT_CAF },
                                                                 { "w64", "W64", SF_FORMAT_W64 } } };
} // namespace

std::optional<AudioFileFormats::Writable> AudioFileFormats::forExtension (const juce::String& extension)
{
    // ".AIFF" becomes "aiff", which is not in the table and is matched below as a second name for
    // "aif".
    const auto name = extension.trimCharactersAtStart (".").toLowerCase();

    for (const auto& format : writable)
        if (name == format.extension || (name == "aiff" && format.majorFormat == SF_FORMAT_AIFF))
            return format;

    return std::nullopt;
}

juce::String AudioFileFormats::extensions()
{
    juce::String list;

    // The first entry gets no separator, the last gets " or " and those between get a comma.
    for (size_t i = 0; i < writable.size(); ++i)
        list << (i == 0 ? "" : i + 1 == writable.size() ? " or " : ", ") << writable[i].extension;

    return list;
}

juce::String AudioFileFormats::unknownFormat (const juce::File& file)
{
    return "cannot tell the output format from " + file.getFileName() + " (quorby-render writes " + extensions() + ")";
}

// Lists up to two candidate encodings for the samples and returns the first one libsndfile accepts
// for this container, channel count and rate.
std::optional<int> AudioFileFormats::formatCode (const Writable& format, SampleFormat samples, int numChannels, int sampleRate)
{
    // WAV and W64 store 8-bit samples unsigned, the others signed; libsndfile knows which.
    // libsndfile counts the pad byte that follows an odd number of 8-bit mono AIFF samples as one
    // more sample; those are written in 16 bits, which hold them exactly.
    const auto padded = format.majorFormat == SF_FORMAT_AIFF && numChannels == 1;
    using Subtypes = std::array<int, 2>;
    // Float is tested first because float32() also has 32 bits and would otherwise match the
    // integer case. Where one encoding is enough it is listed twice; a bit depth not named here
    // gives zeros, which the loop skips.
    const auto subtypes = samples.isFloat               ? Subtypes { SF_FORMAT_FLOAT, SF_FORMAT_FLOAT }
                          : samples.bits == 8 && padded ? Subtypes { SF_FORMAT_PCM_16, SF_FORMAT_PCM_16 }
                          : samples.bits == 8           ? Subtypes { SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8 }
                          : samples.bits == 16          ? Subtypes { SF_FORMAT_PCM_16, SF_FORMAT_PCM_16 }
                          : samples.bits == 24          ? Subtypes { SF_FORMAT_PCM_24, SF_FORMAT_PCM_24 }
                          : samples.bits == 32          ? Subtypes { SF_FORMAT_PCM_32, SF_FORMAT_PCM_32 }
                                                        : Subtypes { 0, 0 };

    // For 8-bit WAV the signed code is refused and the unsigned one is taken. Float samples for
    // FLAC fail both times, so the caller gets nullopt.
    for (const auto subtype : subtypes)
    {
        SF_INFO info {};
        info.format = format.majorFormat | subtype;
        info.channels = numChannels;
        info.samplerate = sampleRate;

        if (subtype != 0 && sf_format_check (&info) != 0)
            return info.format;
    }

    return std::nullopt;
}
