// The factory presets' one source: faults in it are named with their line, and the library it
// holds covers what it promises.
#include "FactoryPresets.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// An absent key gives an empty string, which getDoubleValue() reads as 0.
juce::String valueOf (const FactoryPresets::Preset& preset, const char* id)
{
    for (const auto& [key, value] : preset.values)
        if (key == id)
            return value;

    return {};
}

const juce::String complete = "category = C\ndescription = D.\ntiltEQ = 0\nsaturationType = tanh\nsaturator = 2\n"
                              "bypass = off\noversampling = 1x\ndrywet = 1\npresets = 0\noutput = 0.4\n";
} // namespace

TEST (FactoryPresets, FaultsInTheSourceAreNamedWithTheirLine)
{
    const std::pair<juce::String, const char*> cases[] = {
        { "", "no presets" },
        { "# only a comment\n", "no presets" },
        { "saturator = 2\n", "line 1: expected [NAME]" },
        { "[A]\n" + complete + "warmth = 3\n", "line 12: unknown key 'warmth'" },
        { "[A]\n" + complete + "[a]\n" + complete, "line 12: a preset name that is empty or not unique" },
        { "[A]\ncategory = C\n[B]\n" + complete, "line 3: the preset before it has no category" },
        { "[A]\n" + complete.replace ("output = 0.4\n", ""), "the last preset gives no value for output" },
        { "[A]\n" + complete + "just text\n", "line 12: expected [NAME] or KEY = VALUE" },
    };

    for (const auto& [text, fault] : cases)
    {
        const auto parsed = FactoryPresets::parse (text);
        const auto* error = std::get_if<juce::String> (&parsed);
        ASSERT_NE (error, nullptr) << text;
        EXPECT_TRUE (error->startsWith (fault)) << *error;
    }

    // Comments and blank lines may come before the first header, and a name keeps its inner space.
    // The streamed std::get runs only if the assertion fails, which is when the variant holds the
    // error.
    const auto parsed = FactoryPresets::parse ("# c\n\n[Two Words]\n" + complete);
    ASSERT_TRUE (std::holds_alternative<std::vector<FactoryPresets::Preset>> (parsed)) << std::get<juce::String> (parsed);
    EXPECT_EQ (std::get<0> (parsed).front().name, "Two Words");
}

// Twelve to twenty presets over all six curves and every oversampling factor, fully wet and
// blended; a preset that blends in the dry signal runs at 1x, where the blend cannot comb.
TEST (FactoryPresets, TheLibraryCoversEveryCurveFactorAndBothEndsOfTheMix)
{
    const auto& library = FactoryPresets::library();
    ASSERT_GE (library.size(), 12u);
    ASSERT_LE (library.size(), 20u);

    std::set<juce::String> curves, factors;
    auto wet = 0, blended = 0;

    for (const auto& preset : library)
    {
        curves.insert (valueOf (preset, "saturationType"));
        factors.insert (valueOf (preset, "oversampling"));
        const auto mix = valueOf (preset, "drywet").getDoubleValue();
        // The conditional chooses which counter is incremented. The exact comparison works because
        // "1" converts to exactly 1.0.
        ++(mix == 1.0 ? wet : blended);

        if (mix < 1.0)
        {
            EXPECT_EQ (valueOf (preset, "oversampling"), "1x") << preset.name;
        }

        EXPECT_TRUE (preset.description.endsWithChar ('.')) << preset.name;
        // Comparing addresses shows that find() ignores case and returns the library's own
        // element, not a copy. Two presets whose names differ in case alone could not both pass.
        EXPECT_EQ (FactoryPresets::find (preset.name.toUpperCase()), &preset);
    }

    EXPECT_EQ (curves.size(), 6u);
    EXPECT_EQ (factors, (std::set<juce::String> { "1x", "2x", "4x", "8x" }));
    EXPECT_GT (wet, 0);
    EXPECT_GT (blended, 0);
}

// The guide lists every preset with its description.
TEST (FactoryPresets, TheGuideListsEachWithItsDescription)
{
    const auto guide = juce::File (QUORBY_SOURCE_DIR).getChildFile ("docs/guide.md").loadFileAsString();
    // An unreadable guide loads as an empty string and stops the test here, instead of failing
    // once per preset.
    ASSERT_TRUE (guide.contains ("## 7. Factory presets"));

    // Name and category must stand side by side in one table row; the description may be anywhere
    // in the guide.
    for (const auto& preset : FactoryPresets::library())
        EXPECT_TRUE (guide.contains ("| " + preset.name + " | " + preset.category + " |") && guide.contains (preset.description))
            << preset.name;
}
