#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// The file formats quorby-render reads and writes: WAV, AIFF and FLAC. The shared code is built
// without the FLAC codec, so that the plug-in module links no codec library; the renderer gets
// it from this unit alone, with the codec library linked in statically, so that no release of a
// distribution needs one particular version of it.
class AudioFileFormats final
{
public:
    static void registerAll (juce::AudioFormatManager& formats);

    AudioFileFormats() = delete;
};
