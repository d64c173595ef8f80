// The factory presets as hosts meet them: every generated .vstpreset loads through the
// framework's VST3 hosting with exactly the values of its source, plays about as loud as its
// input, and quorby-render lists, applies and saves presets.
#include "DemoSignal.h"
#include "FactoryPresets.h"
#include "HostedQuorby.h"
#include "hosted/BundlePath.h"
#include "render/RenderProcess.h"

#include <gtest/gtest.h>

using namespace quorby::test;

namespace
{

// The parameter shows the value its source gives: the same number, choice or switch position.
void expectValues (const HostedQuorby& host, const FactoryPresets::Preset& preset, const juce::String& context)
{
    for (const auto& [id, value] : preset.values)
    {
        const auto shown = host.valueText (id);

        if (id == "bypass")
            EXPECT_TRUE (shown.equalsIgnoreCase (value)) << context << " " << id << ": " << shown;
        else if (value.containsOnly ("0123456789.-"))
            EXPECT_NEAR (shown.getDoubleValue(), value.getDoubleValue(), 0.005) << context << " " << id << ": " << shown;
        else
            EXPECT_TRUE (shown.equalsIgnoreCase (value)) << context << " " << id << ": " << shown;
    }
}

double rmsDecibels (const juce::AudioBuffer<float>& audio, int from)
{
    double sum = 0.0;

    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = from; i < audio.getNumSamples(); ++i)
            sum += (double) audio.getSample (c, i) * (double) audio.getSample (c, i);

    return 10.0 * std::log10 (sum / (double) (audio.getNumChannels() * (audio.getNumSamples() - from)));
}

struct Run
{
    int exitCode;
    juce::String output;
};

Run render (const juce::StringArray& arguments)
{
    juce::StringArray command { QUORBY_RENDER_TOOL, "--plugin", builtBundle().getFullPathName() };
    command.addArray (arguments);
    RenderProcess process (command);
    const auto code = process.wait();
    return { code, process.standardOutput() + process.standardError() };
}
} // namespace

TEST (FactoryPresetFiles, EachLoadsThroughTheHostingWithTheValuesOfItsSource)
{
    const auto files = builtPresetFolder().findChildFiles (juce::File::findFiles, false, "*.vstpreset");
    EXPECT_EQ ((size_t) files.size(), FactoryPresets::library().size());

    for (const auto& preset : FactoryPresets::library())
    {
        const auto file = builtPresetFolder().getChildFile (preset.name + ".vstpreset");
        HostedQuorby host;
        ASSERT_EQ (host.load (builtBundle(), 48000.0, 512, 2), "");
        ASSERT_EQ (host.loadPreset (file.getFullPathName()), "") << preset.name;
        expectValues (host, preset, preset.name);
    }
}

// At the demo's level (RMS about -12 dBFS), each preset's output is within 3 dB of its input, so
// that comparing presets is fair.
TEST (FactoryPresetFiles, EachPlaysAboutAsLoudAsItsInput)
{
    const auto input = demoSignal::make();
    const auto inputLevel = rmsDecibels (input, 0);

    for (const auto& preset : FactoryPresets::library())
    {
        HostedQuorby host;
        ASSERT_EQ (host.load (builtBundle(), demoSignal::sampleRate, 512, 2), "");
        ASSERT_EQ (host.loadPreset (preset.name), "");
        auto& plugin = host.instance();
        plugin.prepareToPlay (demoSignal::sampleRate, 512);
        auto audio = input;
        juce::MidiBuffer midi;

        for (int start = 0; start < audio.getNumSamples(); start += 512)
        {
            const auto length = std::min (512, audio.getNumSamples() - start);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, length);
            plugin.processBlock (block, midi);
        }

        // The first block is silent after a change of curve or factor.
        const auto outputLevel = rmsDecibels (audio, 1024);
        EXPECT_NEAR (outputLevel, inputLevel, 3.0) << preset.name;
    }
}

TEST (FactoryPresetFiles, RenderToolListsAppliesAndSavesPresets)
{
    const auto listed = render ({ "--list-presets" });
    ASSERT_EQ (listed.exitCode, 0) << listed.output;

    for (const auto& preset : FactoryPresets::library())
        EXPECT_TRUE (listed.output.contains (preset.name + "  ") && listed.output.contains (preset.description)) << preset.name;

    // A factory preset by name in any case, one value changed after it, saved as a host would.
    const juce::TemporaryFile saved (".vstpreset");
    const auto* glue = FactoryPresets::find ("Bus Glue");
    ASSERT_NE (glue, nullptr);
    const auto made =
        render ({ "--preset", "bUS gLUE", "--set", "saturator=3", "--save-preset", saved.getFile().getFullPathName() });
    ASSERT_EQ (made.exitCode, 0) << made.output;

    HostedQuorby host;
    ASSERT_EQ (host.load (builtBundle(), 48000.0, 512, 2), "");
    ASSERT_EQ (host.loadPreset (saved.getFile().getFullPathName()), "");
    auto changed = *glue;

    for (auto& [id, value] : changed.values)
        if (id == "saturator")
            value = "3";

    expectValues (host, changed, "saved");

    const juce::TemporaryFile broken (".vstpreset");
    ASSERT_TRUE (broken.getFile().replaceWithText ("VST3 but nothing more"));

    const std::pair<juce::StringArray, const char*> refusals[] = {
        { { "--preset", "No Such Preset", "--save-preset", saved.getFile().getFullPathName() },
          "no factory preset or preset file" },
        { { "--preset", broken.getFile().getFullPathName(), "--save-preset", saved.getFile().getFullPathName() },
          "rejects preset file" },
        { { "--preset", "Bus Glue", "--load-state", saved.getFile().getFullPathName(), "out.wav" }, "give one of them" },
    };

    for (const auto& [arguments, message] : refusals)
    {
        const auto result = render (arguments);
        EXPECT_NE (result.exitCode, 0) << message;
        EXPECT_LT (result.exitCode, 128) << message;
        EXPECT_TRUE (result.output.contains (message)) << result.output;
    }
}
