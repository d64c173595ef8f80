// Runs the quorby-render program the way a user does and checks what it leaves behind.
#include "render/RenderProcess.h"
#include "support/ProcessorFixture.h"
#include "support/SignalHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace quorby::test;

namespace
{
struct Result
{
    int exitCode;
    juce::String output, standardOutput;
};

Result runProgram (const juce::StringArray& command, const std::map<juce::String, juce::String>& environment = {})
{
    RenderProcess process (command, environment);

    if (! process.started())
        return { -1, "could not start " + command[0], {} };

    const auto code = process.wait();
    return { code, process.standardOutput() + process.standardError(), process.standardOutput() };
}

Result runRender (const juce::StringArray& arguments)
{
    // Always the bundle of this build, never one installed elsewhere.
    juce::StringArray command { QUORBY_RENDER_TOOL, "--plugin", QUORBY_VST3_BUNDLE };
    command.addArray (arguments);
    return runProgram (command);
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

struct RenderToolTest : testing::Test
{
    RenderToolTest() { writeWav (input, makeSignal (2, 48000 / 4, 17), 48000.0, 32); }

    juce::TemporaryFile folder { "render" };
    juce::File dir = [this]
    {
        folder.getFile().createDirectory();
        return folder.getFile();
    }();
    juce::File input = dir.getChildFile ("in.wav");
    juce::File output = dir.getChildFile ("out.wav");
};
} // namespace

TEST_F (RenderToolTest, MatchesTheProcessorInProcessSampleForSample)
{
    const auto result = runRender ({ input.getFullPathName(),
                                     output.getFullPathName(),
                                     "--set",
                                     "saturator=12",
                                     "--set",
                                     "saturationType=BLAMP fold",
                                     "--set",
                                     "oversampling=8x",
                                     "--set",
                                     "drywet=0.7",
                                     "--block",
                                     "256",
                                     "--float" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("real time")) << result.output;

    TarnhollowAudioProcessor processor;
    setPlain (processor, "saturator", 12.0f);
    setPlain (processor, "saturationType", 5.0f);
    setPlain (processor, "oversampling", 3.0f);
    setPlain (processor, "drywet", 0.7f);
    processor.prepareToPlay (48000.0, 256);

    const auto source = readWav (input);
    const auto rendered = readWav (output);
    ASSERT_EQ (rendered.getNumSamples(), source.getNumSamples());
    juce::MidiBuffer midi;

    for (int start = 0; start < source.getNumSamples(); start += 256)
    {
        auto block = slice (source, start, juce::jmin (256, source.getNumSamples() - start));
        processor.processBlock (block, midi);
        ASSERT_TRUE (identical (block, slice (rendered, start, block.getNumSamples()))) << "block at " << start;
    }
}

TEST_F (RenderToolTest, ChoiceTextsAndIndicesSetTheSameValue)
{
    const auto other = dir.getChildFile ("other.wav");
    ASSERT_EQ (runRender ({ input.getFullPathName(),
                            output.getFullPathName(),
                            "--set",
                            "saturationType=sine wavefolding",
                            "--set",
                            "oversampling=4x" })
                   .exitCode,
               0);
    ASSERT_EQ (
        runRender ({ input.getFullPathName(), other.getFullPathName(), "--set", "saturationType=4", "--set", "oversampling=2" })
            .exitCode,
        0);
    EXPECT_TRUE (identical (readWav (output), readWav (other)));
}

TEST_F (RenderToolTest, SavedStateReplaysTheSameRender)
{
    const auto state = dir.getChildFile ("state.bin");
    const auto replay = dir.getChildFile ("replay.wav");
    ASSERT_EQ (runRender ({ input.getFullPathName(),
                            output.getFullPathName(),
                            "--set",
                            "saturator=21.5",
                            "--set",
                            "saturationType=atan",
                            "--set",
                            "output=0.25",
                            "--save-state",
                            state.getFullPathName() })
                   .exitCode,
               0);
    ASSERT_EQ (
        runRender ({ input.getFullPathName(), replay.getFullPathName(), "--load-state", state.getFullPathName() }).exitCode, 0);
    EXPECT_TRUE (identical (readWav (output), readWav (replay)));

    const auto fresh = dir.getChildFile ("fresh.wav");
    ASSERT_EQ (runRender ({ input.getFullPathName(), fresh.getFullPathName() }).exitCode, 0);
    EXPECT_FALSE (identical (readWav (output), readWav (fresh)));
}

TEST_F (RenderToolTest, MisuseEndsWithOneLineAndNoOutputFile)
{
    const auto text = dir.getChildFile ("notes.wav");
    text.replaceWithText ("not audio at all");
    const auto surround = dir.getChildFile ("surround.wav");
    writeWav (surround, makeSignal (3, 1000), 48000.0, 16);
    const auto badState = dir.getChildFile ("bad.state");
    badState.replaceWithText ("VC2! nonsense");
    const auto existing = dir.getChildFile ("existing.wav");
    existing.replaceWithText ("keep me");

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        const char* message;
        juce::File mustNotExist;
    };

    const auto in = input.getFullPathName();
    const auto out = output.getFullPathName();
    const std::vector<Case> cases {
        { "missing input", { dir.getChildFile ("nothing.wav").getFullPathName(), out }, "no input file", output },
        { "not audio", { text.getFullPathName(), out }, "not an audio file", output },
        { "three channels", { surround.getFullPathName(), out }, "mono or stereo", output },
        { "unknown parameter", { in, out, "--set", "warmth=3" }, "unknown parameter 'warmth'", output },
        { "out of range", { in, out, "--set", "saturator=31" }, "takes a number from 1.00 to 30.00", output },
        { "not a number", { in, out, "--set", "output=loud" }, "takes a number", output },
        { "no such choice", { in, out, "--set", "oversampling=16x" }, "has no choice '16x'", output },
        { "no such index", { in, out, "--set", "saturationType=6" }, "has no choice '6'", output },
        { "bad switch", { in, out, "--set", "bypass=maybe" }, "takes on or off", output },
        { "rejected state", { in, out, "--load-state", badState.getFullPathName() }, "rejects state file", output },
        { "unwritable folder", { in, "/nonexistent/folder/out.wav" }, "no folder", juce::File ("/nonexistent/folder/out.wav") },
        { "output is input", { in, in, "--force" }, "overwrite the input", output },
        { "existing output", { in, existing.getFullPathName() }, "--force", output },
        { "unknown format",
          { in, dir.getChildFile ("out.mp3").getFullPathName() },
          "output format",
          dir.getChildFile ("out.mp3") },
    };

    for (const auto& c : cases)
    {
        const auto result = runRender (c.arguments);
        EXPECT_NE (result.exitCode, 0) << c.name;
        EXPECT_TRUE (result.output.contains (c.message)) << c.name << ": " << result.output;
        EXPECT_EQ (result.output.trim().upToFirstOccurrenceOf ("\n", false, false), result.output.trim()) << c.name;
        EXPECT_FALSE (c.mustNotExist.exists()) << c.name;
    }

    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    EXPECT_TRUE (input.existsAsFile());
    EXPECT_EQ (dir.findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0);
}

TEST_F (RenderToolTest, HelpAndVersionGoToStandardOutput)
{
    const auto help = runProgram ({ QUORBY_RENDER_TOOL, "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.standardOutput.startsWith ("usage: quorby-render")) << help.output;

    // Every option the parser knows is listed on a line of its own.
    for (const auto* option : { "--set",
                                "--block",
                                "--float",
                                "--load-state",
                                "--save-state",
                                "--plugin",
                                "--force",
                                "--plot-curves",
                                "--plot-spectrum",
                                "--list",
                                "--help",
                                "--version" })
        EXPECT_TRUE (help.standardOutput.contains ("\n  " + juce::String (option) + " ")) << option;

    const auto version = runProgram ({ QUORBY_RENDER_TOOL, "--version" });
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_EQ (version.standardOutput, "quorby-render 1.0.4\n");
}

TEST_F (RenderToolTest, ListSaysWhichBundleItLoaded)
{
    const auto listed = runRender ({ "--list" });
    ASSERT_EQ (listed.exitCode, 0) << listed.output;
    EXPECT_TRUE (listed.standardOutput.startsWith ("Loaded " + juce::File (QUORBY_VST3_BUNDLE).getFullPathName() + "\n"))
        << listed.output;
    EXPECT_TRUE (listed.standardOutput.contains ("saturationType")) << listed.output;
}

TEST_F (RenderToolTest, AnInstalledCopyLooksInTheUsersVst3Folder)
{
    // A copy of the program outside the build tree must not take the build's bundle; with one in
    // $HOME/.vst3 it loads that one.
    const auto program = dir.getChildFile ("bin/quorby-render");
    ASSERT_TRUE (program.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (QUORBY_RENDER_TOOL).copyFileTo (program));
    ASSERT_TRUE (program.setExecutePermission (true));
    const auto home = dir.getChildFile ("home");
    const auto installed = home.getChildFile (".vst3/TarnhollowQuorby.vst3");
    ASSERT_TRUE (installed.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (QUORBY_VST3_BUNDLE).createSymbolicLink (installed, false));

    const auto listed = runProgram ({ program.getFullPathName(), "--list" }, { { "HOME", home.getFullPathName() } });
    ASSERT_EQ (listed.exitCode, 0) << listed.output;
    EXPECT_TRUE (listed.standardOutput.startsWith ("Loaded " + installed.getFullPathName() + "\n")) << listed.output;
}

TEST_F (RenderToolTest, NonFiniteOutputIsCountedAndFailsTheRender)
{
    // NaN samples in a float input: bypassed, the plug-in passes exactly them through; running,
    // its wet path turns at least them into NaN too. Neither may pass for silence.
    auto signal = makeSignal (2, 24000, 5);
    signal.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    signal.setSample (1, 7000, std::numeric_limits<float>::quiet_NaN());
    signal.setSample (0, 23999, std::numeric_limits<float>::infinity());
    const auto poisoned = dir.getChildFile ("poisoned.wav");
    writeWav (poisoned, signal, 48000.0, 32);

    const auto bypassed = runRender ({ poisoned.getFullPathName(), output.getFullPathName(), "--set", "bypass=on", "--float" });
    EXPECT_NE (bypassed.exitCode, 0);
    EXPECT_TRUE (bypassed.output.contains ("3 of 48000 output samples are not finite")) << bypassed.output;
    EXPECT_FALSE (bypassed.output.contains ("-120.0 dB")) << bypassed.output;
    EXPECT_FALSE (output.exists());

    const auto running = runRender ({ poisoned.getFullPathName(), output.getFullPathName(), "--float" });
    EXPECT_NE (running.exitCode, 0);
    EXPECT_TRUE (running.output.contains ("output samples are not finite")) << running.output;
    EXPECT_FALSE (output.exists());
}
