#pragma once

#include "PluginSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in loaded from its VST3 bundle through JUCE's hosting, as a DAW would load it, with
// its parameters reached by their ID strings and values given in each parameter's own terms.
class HostedQuorby final
{
public:
    static constexpr const char* parameterIds[] = { "tiltEQ",       "saturationType", "saturator", "bypass",
                                                    "oversampling", "drywet",         "presets",   "output" };

    // Loads the bundle; the error text is empty on success.
    juce::String load (const juce::File& bundle, double sampleRate, int blockSize, int numChannels);

    // Sets one parameter from text: a number in range, a choice text or index, or on/off.
    juce::String set (const juce::String& id, const juce::String& value);

    // Loads the settings' state, then sets its values in order; the first error, or empty.
    juce::String configure (const PluginSettings& settings);

    juce::String describeParameters() const;
    juce::String loadState (const juce::File& file);
    juce::String saveState (const juce::File& file);

    juce::AudioPluginInstance& instance() { return *plugin; }

private:
    juce::AudioProcessorParameter* find (const juce::String& id) const;

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
