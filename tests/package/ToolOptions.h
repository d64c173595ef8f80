#pragma once

#include "Command.h"

#include <regex>
#include <set>
#include <string>

namespace quorby::test
{
// The options ("--name" or "-x") that appear in a text, as words of their own.
inline std::set<juce::String> optionsIn (const juce::String& text)
{
    static const std::regex option ("(^|[^A-Za-z0-9-])(--?[A-Za-z][A-Za-z0-9-]*)");
    std::set<juce::String> found;
    const auto source = text.toStdString();

    for (std::sregex_iterator i (source.begin(), source.end(), option), end; i != end; ++i)
        found.insert (juce::String ((*i)[2].str()));

    return found;
}

// Every option this build's quorby-render names in its --help.
inline std::set<juce::String> optionsOfTheTool()
{
    return optionsIn (run ({ QUORBY_RENDER_TOOL, "--help" }).output);
}
} // namespace quorby::test
