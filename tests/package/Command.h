#pragma once

#include "render/RenderProcess.h"

#include <juce_core/juce_core.h>

#include <map>

namespace quorby::test
{
struct CommandResult
{
    int exitCode;
    juce::String output; // standard output
    juce::String errors; // standard error
};

// Runs a program to its end; the first argument is a path or a name found on PATH.
inline CommandResult run (juce::StringArray command, const std::map<juce::String, juce::String>& environment = {})
{
    if (! command[0].containsChar ('/'))
        for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
            if (const auto candidate = juce::File (folder).getChildFile (command[0]); candidate.existsAsFile())
            {
                command.set (0, candidate.getFullPathName());
                break;
            }

    RenderProcess process (command, environment);
    const auto code = process.wait();
    return { code, process.standardOutput(), process.standardError() };
}
// The factory presets' names, from their source: each "[NAME]" line.
inline juce::StringArray factoryPresetNames()
{
    juce::StringArray names;

    for (const auto& line : juce::StringArray::fromLines (
             juce::File (QUORBY_SOURCE_DIR).getChildFile ("presets/factory.presets").loadFileAsString()))
        if (line.startsWith ("[") && line.trim().endsWith ("]"))
            names.add (line.trim().substring (1, line.trim().length() - 1).trim());

    return names;
}
} // namespace quorby::test
