// Runs the quorby-render program the way a user does and checks what it leaves behind.
#include "support/ProcessorFixture.h"
#include "support/SignalHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace quorby::test;

namespace
{
struct Result
{
    int exitCode;
    juce::String output;
};

Result runRender (const juce::StringArray& arguments)
{
    // Always the bundle of this build, never one installed elsewhere.
    juce::StringArray command { QUORBY_RENDER_TOOL, "--plugin", QUORBY_VST3_BUNDLE };
    command.addArray (arguments);
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start " + command[0] };

    const auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), text };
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
