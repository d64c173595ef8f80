// Loads the built bundle through JUCE's VST3 hosting, the way a DAW meets the plug-in.
#include "hosted/BundlePath.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>

namespace
{
// Gives null unless the bundle holds exactly one plug-in and it can be created for 48 kHz and
// blocks of 512. The error text is dropped, so the tests see only the null pointer.
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, quorby::test::builtBundle().getFullPathName());

    if (found.size() != 1)
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
}

struct HostedParameter
{
    const char* name;
    const char* defaultText;
};
} // namespace

TEST (HostedPlugin, ScansAsOneEffectWithoutMidi)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, quorby::test::builtBundle().getFullPathName());

    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "TarnhollowQuorby");
    EXPECT_EQ (found[0]->manufacturerName, "Velmor");
    EXPECT_EQ (found[0]->version, "1.0.4");
    EXPECT_EQ (found[0]->category, "Fx");
    EXPECT_FALSE (found[0]->isInstrument);
    EXPECT_EQ (found[0]->pluginFormatName, "VST3");
}

TEST (HostedPlugin, ListsTheEightParametersThenTheHostBypass)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    // The position in this table is the parameter's index in the plug-in, and the texts are those
    // of an untouched instance. The Bypass at index 3 is the plug-in's own parameter; the host's
    // bypass is a separate one at index 8.
    const HostedParameter expected[] = {
        { "TiltEQ", "0.00" },     { "SaturationType", "tanh" }, { "Saturator", "3.00" },   { "Bypass", "Off" },
        { "Oversampling", "2x" }, { "Dry/Wet", "0.50" },        { "Presets", "Preset 1" }, { "Output", "0.40" },
    };

    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), 9);

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (parameters[i]->getName (100), expected[i].name) << i;
        EXPECT_EQ (parameters[i]->getCurrentValueAsText(), expected[i].defaultText) << i;
        EXPECT_TRUE (parameters[i]->isAutomatable()) << i;
    }

    EXPECT_EQ (plugin->getBypassParameter(), parameters[8]);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    // Zero is expected even though Oversampling stands at 2x by default.
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
}

TEST (HostedPlugin, NegotiatesOnlyMatchingMonoOrStereo)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    // One bus each way. The layout is only proposed: checkBusesLayoutSupported does not apply it,
    // so the calls below do not affect one another.
    const auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.add (in);
        result.outputBuses.add (out);
        return result;
    };

    using Set = juce::AudioChannelSet;
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    // Equal channel counts are not enough: 5.1 in and out match and must still be refused.
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));
}

TEST (HostedPlugin, StateSavedByOneInstanceRestoresAnother)
{
    const auto source = loadBuiltPlugin();
    const auto target = loadBuiltPlugin();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    // In the order of the parameter list, leaving out the host bypass at index 8. The 1.0 at index
    // 4 is the top of the Oversampling range, which reads 8x.
    const float normalised[] = { 0.25f, 0.6f, 0.5f, 1.0f, 1.0f, 0.3f, 2.0f / 3.0f, 0.75f };
    const auto& sourceParameters = source->getParameters();

    for (int i = 0; i < 8; ++i)
        sourceParameters[i]->setValueNotifyingHost (normalised[i]);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    target->setStateInformation (state.getData(), (int) state.getSize());

    const auto& targetParameters = target->getParameters();

    for (int i = 0; i < 8; ++i)
    {
        // The target is held against what the source reports, not against the numbers sent,
        // because a parameter with fixed choices may round them.
        EXPECT_NEAR (targetParameters[i]->getValue(), sourceParameters[i]->getValue(), 1.0e-6f) << i;
        EXPECT_EQ (targetParameters[i]->getCurrentValueAsText(), sourceParameters[i]->getCurrentValueAsText()) << i;
    }

    // Two instances left at their defaults would agree as well. These texts differ from the
    // defaults, tanh and 2x, and so show that the values really moved.
    EXPECT_EQ (targetParameters[1]->getCurrentValueAsText(), "triangle wavefolding");
    EXPECT_EQ (targetParameters[4]->getCurrentValueAsText(), "8x");
}

// A host that sends a normalised value that is not a number, through the VST3 edit controller
// and the audio thread's parameter queue: the plug-in keeps every value it had, its output stays
// finite, and its saved state holds plain numbers.
TEST (HostedPlugin, NaNFromTheHostChangesNoParameter)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Refills the buffer because processBlock overwrites it. Queued parameter changes travel with
    // the block, so each call also delivers the values set before it.
    const auto processSine = [&]
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.03f * (float) i));

        plugin->processBlock (buffer, midi);
    };

    const auto& parameters = plugin->getParameters();
    // Saturator is moved and one block played first, so that the state recorded next already
    // contains a change made by the host.
    parameters[2]->setValueNotifyingHost (0.5f);
    processSine();

    juce::MemoryBlock before;
    plugin->getStateInformation (before);

    for (int i = 0; i < 8; ++i)
        parameters[i]->setValue (std::numeric_limits<float>::quiet_NaN());

    // The first round carries the NaNs to the audio side; the others show whether any damage
    // lasts, since the check below sees only the last block.
    for (int round = 0; round < 3; ++round)
        processSine();

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << c << ", " << i;

    juce::MemoryBlock after;
    plugin->getStateInformation (after);
    EXPECT_FALSE (after.toString().containsIgnoreCase ("nan"));
    // The comparison is byte for byte, so a parameter that fell back to another value instead of
    // keeping its own would show here too.
    EXPECT_EQ (after, before);
    plugin->releaseResources();
}
