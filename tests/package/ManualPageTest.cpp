// The manual page kept in docs/ against the tool it documents, so that the two cannot drift.
#include "ToolOptions.h"

#include <gtest/gtest.h>

using namespace quorby::test;

namespace
{
juce::StringArray manualPage()
{
    return juce::StringArray::fromLines (juce::File (QUORBY_SOURCE_DIR).getChildFile ("docs/quorby-render.1").loadFileAsString());
}

// roff writes a minus as "\-" and switches fonts with "\fB" and the like.
juce::String plain (const juce::String& roff)
{
    return roff.replace ("\\-", "-").replace ("\\fB", "").replace ("\\fI", "").replace ("\\fR", "").replace ("\\fP", "");
}
} // namespace

TEST (ManualPage, HasTheSectionsOfAManualPage)
{
    const auto page = manualPage();
    ASSERT_TRUE (page[0].startsWith (".TH QUORBY-RENDER 1 "));

    juce::StringArray sections;

    for (const auto& line : page)
        if (line.startsWith (".SH "))
            sections.add (line.fromFirstOccurrenceOf (".SH ", false, false).unquoted());

    for (const auto* required : { "NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES", "FILES" })
        EXPECT_TRUE (sections.contains (required)) << required;
}

TEST (ManualPage, DocumentsEveryOptionTheToolPrintsInItsHelp)
{
    // The tag line after each .TP in the OPTIONS section names the option it describes.
    const auto page = manualPage();
    std::set<juce::String> documented;
    bool inOptions = false;

    for (int i = 0; i < page.size(); ++i)
    {
        if (page[i].startsWith (".SH "))
            inOptions = page[i] == ".SH OPTIONS";
        else if (inOptions && page[i] == ".TP")
            for (const auto& option : optionsIn (plain (page[i + 1])))
                documented.insert (option);
    }

    const auto printed = optionsOfTheTool();
    ASSERT_TRUE (printed.count ("--set") == 1 && printed.count ("--plugin") == 1) << "could not read the tool's --help";

    for (const auto& option : printed)
        EXPECT_EQ (documented.count (option), 1u) << option << " is in --help but not in docs/quorby-render.1's OPTIONS";
}
