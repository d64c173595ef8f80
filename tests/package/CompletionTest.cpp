// The bash completion kept in packaging/ against the tool's options and the plug-in's parameters.
#include "PluginProcessor.h"
#include "ToolOptions.h"

#include <gtest/gtest.h>

using namespace quorby::test;

namespace
{
// What the completion offers when the cursor ends the given words (the last may be empty). With
// bash's default word breaks, "--set id=val" arrives as the words "--set", "id", "=", "val".
std::set<juce::String> completions (const juce::StringArray& words)
{
    const auto script = R"(source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quorby_render
                           printf '%s\n' "${COMPREPLY[@]}")";
    juce::StringArray command { "bash", "--norc", "--noprofile", "-c", script, "bash" };
    command.add (juce::File (QUORBY_SOURCE_DIR).getChildFile ("packaging/quorby-render.bash-completion").getFullPathName());
    command.add ("quorby-render");
    command.addArray (words);

    std::set<juce::String> offered;

    // Offers are escaped for the command line ("BLAMP\ fold"); compare them as typed text.
    for (const auto& line : juce::StringArray::fromLines (run (command).output))
        if (line.isNotEmpty())
            offered.insert (line.replace ("\\", ""));

    return offered;
}

// Each parameter's ID and the values the completion should offer for it.
std::map<juce::String, juce::StringArray> parameterValues()
{
    TarnhollowAudioProcessor processor;
    std::map<juce::String, juce::StringArray> values;

    for (auto* parameter : processor.getParameters())
    {
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            values[choice->paramID] = choice->choices;
        else if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter))
            values[toggle->paramID] = { "on", "off" };
        else if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->paramID] = {};
    }

    return values;
}
} // namespace

TEST (Completion, OffersEveryLongOptionTheToolPrintsInItsHelp)
{
    const auto offered = completions ({ "--" });
    const auto printed = optionsOfTheTool();
    ASSERT_GT (printed.size(), 5u) << "could not read the tool's --help";

    for (const auto& option : printed)
        EXPECT_TRUE (! option.startsWith ("--") || offered.count (option) == 1) << option << " is not offered";

    EXPECT_EQ (completions ({ "--plo" }), (std::set<juce::String> { "--plot-curves", "--plot-spectrum", "--plot-response" }));
}

TEST (Completion, OffersEveryParameterIdAfterSet)
{
    std::set<juce::String> expected;

    for (const auto& [id, values] : parameterValues())
        expected.insert (id + "=");

    ASSERT_EQ (expected.size(), 8u);
    EXPECT_EQ (completions ({ "--set", "" }), expected);
    EXPECT_EQ (completions ({ "--set", "sat" }), (std::set<juce::String> { "saturationType=", "saturator=" }));
}

TEST (Completion, OffersTheChoicesOfEveryChoiceParameterAndOnOffForBypass)
{
    int withChoices = 0;

    for (const auto& [id, values] : parameterValues())
    {
        const std::set<juce::String> expected (values.begin(), values.end());
        EXPECT_EQ (completions ({ "--set", id, "=" }), expected) << id;

        if (values.isEmpty())
            continue;

        ++withChoices;
        // A typed start narrows the offer, also with '=' kept inside the word.
        const auto first = values[0];
        const auto start = first.substring (0, 2);
        std::set<juce::String> narrowed;

        for (const auto& value : values)
            if (value.startsWith (start))
                narrowed.insert (value);

        EXPECT_EQ (completions ({ "--set", id, "=", start }), narrowed) << id;

        std::set<juce::String> joined;

        for (const auto& value : narrowed)
            joined.insert (id + "=" + value);

        EXPECT_EQ (completions ({ "--set", id + "=" + start }), joined) << id;
    }

    EXPECT_EQ (withChoices, 4); // saturationType, oversampling, presets, bypass
}
