#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// The settings every render of one command shares: a saved state or a preset to start from,
// then the parameter values given on the command line, in their order.
struct PluginSettings
{
    std::optional<juce::File> state;
    std::optional<juce::String> preset; // a factory preset's name, or a .vstpreset file
    std::vector<std::pair<juce::String, juce::String>> values;
};
