/*
 * Checks what a host can learn from the processor before any audio runs: its bus layouts, its
 * answers to queries, its one program, its editor and its parameters. Every test builds its own
 * processor and does not call prepareToPlay, so the tests share no state and can run in any order.
 * Two tables drive the longer tests: layout rows are turned into bus layouts and offered to the
 * processor, and parameter rows are compared by position with the list the host sees. The last
 * test then moves parameters the way a host does and reads back the plain values that result.
 */
#include "PluginEditor.h"
#include "support/ProcessorFixture.h"

#include <gmock/gmock.h>

using namespace quorby::test;

namespace
{
// One input set and one output set with the verdict expected for the pair; the name only labels a
// failure.
struct LayoutCase
{
    const char* name;
    juce::AudioChannelSet input, output;
    bool accepted;
};

// Adds exactly one bus each way. A disabled set still counts as a bus, with no channels, so the
// "disabled" rows test something other than a layout without buses.
juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& c)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.input);
    layout.outputBuses.add (c.output);
    return layout;
}
} // namespace

// Matching sets are not enough: 5.1/5.1 and LCR/LCR match and must still be refused, because only
// mono and stereo are accepted.
TEST (PluginProcessor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    const LayoutCase cases[] = {
        { "stereo/stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        { "mono/mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
        { "mono/stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false },
        { "stereo/mono", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false },
        { "disabled/stereo", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), false },
        { "stereo/disabled", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled(), false },
        { "5.1/5.1", juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false },
        { "LCR/LCR", juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR(), false },
    };

    TarnhollowAudioProcessor processor;

    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (makeLayout (c)), c.accepted) << c.name;

    // The framework compares the bus counts with the processor's own, one each way, before it asks
    // the plug-in, so this layout fails on the count alone.
    juce::AudioProcessor::BusesLayout noBuses;
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noBuses));
}

TEST (PluginProcessor, DeclaresStereoBusesByDefault)
{
    TarnhollowAudioProcessor processor;

    // Fatal checks, because getBus returns null for a missing bus and the lines below dereference
    // it.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (PluginProcessor, AnswersHostQueries)
{
    TarnhollowAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "TarnhollowQuorby");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsMPE());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    // The "bypass" parameter is not handed to the host as its bypass control: to the host it is an
    // ordinary parameter in the list.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (PluginProcessor, HasOneUnnamedProgramThatNothingChanges)
{
    TarnhollowAudioProcessor processor;
    // Compared again at the end, to show that neither selecting nor renaming a program moves a
    // parameter.
    const auto before = rawValues (processor);

    EXPECT_EQ (processor.getNumPrograms(), 1);

    // With a single program only index 0 exists; 1, 7 and -1 must be ignored just the same, and
    // the name is empty for each of them.
    for (const auto index : { 0, 1, 7, -1 })
    {
        processor.setCurrentProgram (index);
        processor.changeProgramName (index, "renamed");
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getProgramName (index), juce::String());
    }

    EXPECT_EQ (rawValues (processor), before);
}

TEST (PluginProcessor, CreatesItsOwnFixedSizeEditor)
{
    TarnhollowAudioProcessor processor;
    // The caller owns the editor. It is declared after the processor and so destroyed before it,
    // the order JUCE requires.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    // Fatal, since the checks below dereference the pointer.
    ASSERT_NE (dynamic_cast<TarnhollowAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 500);
    EXPECT_FALSE (editor->isResizable());
}

//==============================================================================
namespace
{
// What one parameter must look like to the host. The kind selects the extra checks at the end of
// the loop.
struct ParameterRow
{
    const char* id;
    const char* name;
    enum class Kind
    {
        floating,
        choice,
        boolean
    } kind;
    // Plain values, not normalised ones. For a choice they are indices, so the maximum is the
    // number of choices less one: four factors give 0 to 3. A switch uses 0 and 1.
    float minimum, maximum, defaultRaw;
    // Filled for choice rows alone; the other rows leave it empty.
    std::vector<juce::String> choices;
};
} // namespace

// Position matters as well as content: row i is held against parameter i, so adding, removing or
// reordering a parameter fails here until the table follows.
TEST (Parameters, MatchTheTableInHostOrder)
{
    using K = ParameterRow::Kind;
    const std::vector<ParameterRow> table {
        { "tiltEQ", "TiltEQ", K::floating, -12.0f, 12.0f, 0.0f, {} },
        { "saturationType",
          "SaturationType",
          K::choice,
          0.0f,
          5.0f,
          0.0f,
          { "tanh", "atan", "cubic soft clipper", "triangle wavefolding", "sine wavefolding", "BLAMP fold" } },
        { "saturator", "Saturator", K::floating, 1.0f, 30.0f, 3.0f, {} },
        { "bypass", "Bypass", K::boolean, 0.0f, 1.0f, 0.0f, {} },
        { "oversampling", "Oversampling", K::choice, 0.0f, 3.0f, 1.0f, { "1x", "2x", "4x", "8x" } },
        { "drywet", "Dry/Wet", K::floating, 0.0f, 1.0f, 0.5f, {} },
        { "presets", "Presets", K::choice, 0.0f, 3.0f, 0.0f, { "Preset 1", "Preset 2", "Preset 3", "Preset 4" } },
        { "output", "Output", K::floating, 0.0f, 0.6f, 0.4f, {} },
    };

    TarnhollowAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // The table has eight rows too, so the loop below neither runs past the parameters nor leaves
    // one unchecked.
    ASSERT_EQ (parameters.size(), 8);

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = table[i];
        SCOPED_TRACE (row.id);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterIndex(), (int) i);
        EXPECT_EQ (parameter->paramID, row.id);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getLabel(), juce::String());
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_FALSE (parameter->isOrientationInverted());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // The raw value is already plain, so it must equal the table exactly.
        EXPECT_EQ (raw (processor, row.id), row.defaultRaw);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, row.minimum);
        EXPECT_EQ (range.end, row.maximum);
        // No skew, so normalised and plain values are in a straight line: 0.75 on -12 to 12 is 6.
        EXPECT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
        // Goes through the normalised default and back, which can round, hence the tolerant
        // comparison: 3 on 1 to 30 is stored as about 0.069.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultRaw);

        switch (row.kind)
        {
            case K::floating:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (parameter), nullptr);
                EXPECT_EQ (range.interval, 0.01f);
                // Two decimals, in step with the 0.01 interval: a default of 0.4 reads "0.40".
                EXPECT_EQ (parameter->getText (parameter->getValue(), 100), juce::String (row.defaultRaw, 2));
                break;
            case K::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
                ASSERT_NE (choice, nullptr);
                EXPECT_EQ (std::vector<juce::String> (choice->choices.begin(), choice->choices.end()), row.choices);
                // The raw default doubles as the index of its text: 1 for "oversampling" reads
                // "2x".
                EXPECT_EQ (choice->getCurrentValueAsText(), row.choices[(size_t) row.defaultRaw]);
                break;
            }
            case K::boolean:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr);
                EXPECT_EQ (parameter->getCurrentValueAsText(), "Off");
                break;
        }
    }

    EXPECT_EQ (processor.parameters.state.getType().toString(), "PARAMETERS");
    // Without subgroups the tree is flat, so the order of the table is the whole structure the
    // host gets.
    EXPECT_EQ (processor.getParameterTree().getSubgroups (false).size(), 0);
}

TEST (Parameters, RawValuesFollowPlainValuesIndicesAndExtremes)
{
    TarnhollowAudioProcessor processor;
    // The defaults in the order of the table above, so the fifth value, 1, is the factor index for
    // 2x.
    EXPECT_EQ (rawValues (processor), (std::array<float, 8> { 0.0f, 0.0f, 3.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.4f }));

    struct Case
    {
        const char* id;
        float normalised, expectedRaw;
    };
    // Choices round to the nearest index and floats snap to 0.01: 0.4 of 0 to 3 is 1.2 and gives
    // 1, and 0.123 gives 0.12.
    const Case cases[] = {
        { "saturator", 0.0f, 1.0f }, { "saturator", 1.0f, 30.0f },     { "output", 0.0f, 0.0f },
        { "output", 1.0f, 0.6f },    { "saturationType", 1.0f, 5.0f }, { "saturationType", 0.6f, 3.0f },
        { "bypass", 1.0f, 1.0f },    { "oversampling", 1.0f, 3.0f },   { "tiltEQ", 0.75f, 6.0f },
        { "drywet", 0.123f, 0.12f }, { "presets", 0.4f, 1.0f },
    };

    for (const auto& c : cases)
    {
        // The rows share one processor, so a later row for the same id replaces the value an
        // earlier one set.
        processor.parameters.getParameter (c.id)->setValueNotifyingHost (c.normalised);
        EXPECT_FLOAT_EQ (raw (processor, c.id), c.expectedRaw) << c.id << " at " << c.normalised;
    }

    // The second "saturationType" row left 0.6 x 5 = 3, the fourth name, and the rows after it
    // must not have disturbed it.
    EXPECT_EQ (processor.parameters.getParameter ("saturationType")->getCurrentValueAsText(), "triangle wavefolding");
}
