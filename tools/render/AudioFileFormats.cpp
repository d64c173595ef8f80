// The one unit built with the framework's FLAC codec: the rest of the build leaves it out.
#undef JUCE_USE_FLAC
#define JUCE_USE_FLAC 1

#include "AudioFileFormats.h"

#include <juce_audio_formats/codecs/juce_FlacAudioFormat.cpp>

void AudioFileFormats::registerAll (juce::AudioFormatManager& formats)
{
    formats.registerBasicFormats();
    formats.registerFormat (new juce::FlacAudioFormat(), false);
}
