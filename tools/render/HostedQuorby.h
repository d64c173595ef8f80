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

    // Loads the settings' state or preset, then sets its values in order; the first error, or
    // empty.
    juce::String configure (const PluginSettings& settings);

    juce::String describeParameters() const;

    // A parameter's current value as the plug-in shows it ("2.50", "atan", "Off").
    juce::String valueText (const juce::String& id) const;
    juce::String loadState (const juce::File& file);
    juce::String saveState (const juce::File& file);

    // Starts from a factory preset, by name in any letter case, or from a .vstpreset file for
    // this plug-in (one a host saved included), restored as a host restores one.
    juce::String loadPreset (const juce::String& nameOrFile);

    // Writes the current settings as a .vstpreset file, with the name, category and comment that
    // hosts show.
    juce::String
    savePreset (const juce::File& file, const juce::String& name, const juce::String& category, const juce::String& comment);

    // The class ID of the plug-in's audio component, as preset files name it.
    static constexpr const char* componentClassId = "ABCDEF019182FAEB56656C6D76656C6D";

    juce::AudioPluginInstance& instance() { return *plugin; }

    // Hands the component's and the controller's state to the plug-in as a host restores a
    // session or a preset, through the host's state document and unchecked: whatever bytes they
    // hold reach the plug-in.
    void restoreComponentState (const juce::MemoryBlock& component, const juce::MemoryBlock& controller);

private:
    juce::AudioProcessorParameter* find (const juce::String& id) const;

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
