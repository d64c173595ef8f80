#pragma once

#include "PluginSettings.h"

#include <optional>
#include <variant>
#include <vector>

// The command line of quorby-render, parsed; a failure carries the one-line message to print.
// Either one render (an input, or none for the demo, and an output) or a batch (--out-dir and
// one or more inputs).
struct RenderOptions
{
    static constexpr int maximumJobs = 64;

    std::vector<juce::File> inputs;
    juce::File output;
    std::optional<juce::File> outDir, plugin, saveState, savePreset, plotCurves, plotSpectrum, plotResponse;
    std::optional<juce::String> format;
    PluginSettings settings;
    int blockSize = 512;
    int jobs = juce::jlimit (1, maximumJobs, juce::SystemStats::getNumCpus());
    bool floatOutput = false, force = false, list = false, listPresets = false;

    bool isBatch() const { return outDir.has_value(); }
    // False when the command only saves a state or a preset.
    bool rendersAudio() const { return isBatch() || output != juce::File(); }

    // The program's arguments as text; a failure if one is not UTF-8, which text cannot hold.
    static std::variant<juce::StringArray, juce::String> readArguments (int count, const char* const* arguments);
    static std::variant<RenderOptions, juce::String> parse (const juce::StringArray& args);
    static juce::String usage();
};
