#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

// The command line of quorby-render, parsed; a failure carries the one-line message to print.
struct RenderOptions
{
    juce::File input, output;
    std::optional<juce::File> plugin, loadState, saveState, plotCurves, plotSpectrum;
    std::vector<std::pair<juce::String, juce::String>> settings;
    int blockSize = 512;
    bool floatOutput = false, force = false, list = false;

    static std::variant<RenderOptions, juce::String> parse (const juce::StringArray& args);
    static juce::String usage();
};
