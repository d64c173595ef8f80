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
} // namespace quorby::test
