#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <variant>
#include <vector>

// The factory presets, read from their one source (presets/factory.presets, compiled into
// quorby-render): per preset a name, a category, a sentence of description and a value for
// each of the eight parameters, written as --set takes them.
class FactoryPresets final
{
public:
    struct Preset
    {
        juce::String name, category, description;
        std::vector<std::pair<juce::String, juce::String>> values; // in the order of the source
    };

    // The presets of a source text, or the first fault in it with its line number.
    static std::variant<std::vector<Preset>, juce::String> parse (const juce::String& text);

    // The library compiled into this program.
    static const std::vector<Preset>& library();

    // The preset of that name, compared without regard to case, or nullptr.
    static const Preset* find (const juce::String& name);

    FactoryPresets() = delete;
};
