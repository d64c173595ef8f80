// Runs the quorby-render program the way a user does and checks what it leaves behind.
#include "StreamingRender.h"
#include "render/ReadWhole.h"
#include "render/RenderProcess.h"
#include "support/ProcessorFixture.h"
#include "support/SignalHelpers.h"
#include "support/StateBlocks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <thread>

using namespace quorby::test;

namespace
{
// What a finished run left behind. The tests decide pass or fail on exitCode and search the texts
// for message fragments; they stream output into failed assertions so that the program's own words
// appear in the log.
struct Result
{
    // The value of RenderProcess::wait, or -1 from runProgram when the program did not start. For
    // a run ended by SIGINT or SIGTERM the tests expect 128 plus the signal's number.
    int exitCode;
    // output is the whole of standard output followed by the whole of standard error, not the two
    // interleaved as they were printed. DamagedAudioFilesAreRefusedOrRenderWhatTheyHold relies on
    // that order to cut standard output off the front.
    juce::String output, standardOutput;
};

// Starts the command, waits for it to end and collects both streams. The first element of command
// is the program itself. Tests that must not pass --plugin, such as those for --help or an
// installed copy, call this directly instead of runRender.
Result runProgram (const juce::StringArray& command, const std::map<juce::String, juce::String>& environment = {})
{
    RenderProcess process (command, environment);

    // A failed start is reported as a Result, not as a test failure here, so the caller's check of
    // exitCode fails and prints this text.
    if (! process.started())
        return { -1, "could not start " + command[0], {} };

    // Waited for before the streams are fetched, so that the texts belong to a finished run.
    const auto code = process.wait();
    return { code, process.standardOutput() + process.standardError(), process.standardOutput() };
}

// Runs the tool with the bundle already chosen; arguments follow the --plugin pair, so callers
// give just what a user would type after it.
Result runRender (const juce::StringArray& arguments)
{
    // Always the bundle of this build, never one installed elsewhere.
    juce::StringArray command { QUORBY_RENDER_TOOL, "--plugin", QUORBY_VST3_BUNDLE };
    command.addArray (arguments);
    return runProgram (command);
}

// Writes a test input. With 32 bits JUCE's WAV writer stores floating-point samples, which the
// bit-for-bit comparisons and the NaN test depend on; 16 and 24 bits are stored as integers and
// round the signal. A failed ASSERT here marks the test as failed but returns just from this
// helper, so the calling test goes on.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    // JUCE's file output stream appends to a file that exists. Without this, rewriting the
    // fixture's input would put a second WAV file behind the first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    // Checked before the release below, because createWriterFor takes over the stream only when it
    // succeeds. On failure the unique_ptr still owns the stream and closes it.
    ASSERT_NE (writer, nullptr);
    stream.release();
    // The header gets its final lengths when the writer is destroyed at the end of this function,
    // so the file is complete once writeWav returns.
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Reads a whole WAV file into memory as float samples. It knows just the WAV format; FLAC results
// go through readWhole instead.
juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader takes ownership of the stream, hence the release; the final true has JUCE delete
    // the stream if the file cannot be opened as WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    // An unreadable file gives a buffer of no channels and no samples. Callers that compare sample
    // by sample check the length first, so that a loop over nothing cannot pass as a match.
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

// Gives each test a folder of its own with a rendered-from file, in.wav, already in it, and a
// path, out.wav, where nothing exists yet. The members are initialised in the order they are
// declared, and each depends on the one before: folder, then dir, then the two files.
struct RenderToolTest : testing::Test
{
    // 12000 frames of stereo at 48 kHz, a quarter of a second. The third argument of makeSignal is
    // a seed. Tests that need another length write over this file.
    RenderToolTest() { writeWav (input, makeSignal (2, 48000 / 4, 17), 48000.0, 32); }
    // Runs before the member folder is destroyed. TemporaryFile deletes its path as a single file,
    // which cannot remove a folder that still has something in it.
    ~RenderToolTest() override { dir.deleteRecursively(); }

    // Supplies an unused name in the system's temporary folder but creates nothing; dir turns that
    // name into a folder.
    juce::TemporaryFile folder { "render" };
    // Must stay below folder, which the initialiser reads, and above input and output, which are
    // built from it.
    juce::File dir = [this]
    {
        folder.getFile().createDirectory();
        return folder.getFile();
    }();
    juce::File input = dir.getChildFile ("in.wav");
    // Left uncreated on purpose: the tool refuses an existing output unless --force is given, and
    // many tests check that a refused run did not create it.
    juce::File output = dir.getChildFile ("out.wav");
};
} // namespace

// Renders through the program and through the processor class directly, with the same settings and
// block size, and demands identical samples. It covers the path through the file reader, the
// hosted bundle and the file writer in one go.
TEST_F (RenderToolTest, MatchesTheProcessorInProcessSampleForSample)
{
    // Streamed in chunks: several of them, the last one partial, and a length that is no multiple
    // of the block size.
    const auto length = 3 * StreamingRender::chunkSamples + 1037;
    writeWav (input, makeSignal (2, length, 17), 48000.0, 32);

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

    // The same settings as on the command line, in plain values. Choices are given by index: 5
    // stands for "BLAMP fold" and 3 for "8x", so reordering either list of choices breaks this
    // test.
    TarnhollowAudioProcessor processor;
    setPlain (processor, "saturator", 12.0f);
    setPlain (processor, "saturationType", 5.0f);
    setPlain (processor, "oversampling", 3.0f);
    setPlain (processor, "drywet", 0.7f);
    // The block size must match the --block argument and the step of the loop below, or the two
    // sides would process different blocks.
    processor.prepareToPlay (48000.0, 256);

    // Read back from the file, so that both sides start from exactly the samples the program was
    // given.
    const auto source = readWav (input);
    const auto rendered = readWav (output);
    ASSERT_EQ (source.getNumSamples(), length);
    // The render is as long as its input: nothing is added at the end and nothing trimmed at the
    // start. The comparison below can therefore use the same start for both.
    ASSERT_EQ (rendered.getNumSamples(), source.getNumSamples());
    juce::MidiBuffer midi;

    // Feeds consecutive blocks of 256 frames to one processor, whose state carries over from block
    // to block. The last one holds what is left; with 1000 frames the blocks would be 256, 256,
    // 256 and 232.
    for (int start = 0; start < source.getNumSamples(); start += 256)
    {
        auto block = slice (source, start, juce::jmin (256, source.getNumSamples() - start));
        processor.processBlock (block, midi);
        // An ASSERT, so the test stops at the first block that differs instead of reporting every
        // later one, which would usually differ as well.
        ASSERT_TRUE (identical (block, slice (rendered, start, block.getNumSamples()))) << "block at " << start;
    }
}

// Renders once with the choices' texts and once with their indices, 4 for "sine wavefolding" and 2
// for "4x", and expects equal audio.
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

// Saves the state of one render, loads it in a second run without any --set, and expects the same
// audio.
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

    // A render with default settings must differ. Without this check the test would also pass if
    // --set and --load-state both did nothing.
    const auto fresh = dir.getChildFile ("fresh.wav");
    ASSERT_EQ (runRender ({ input.getFullPathName(), fresh.getFullPathName() }).exitCode, 0);
    EXPECT_FALSE (identical (readWav (output), readWav (fresh)));
}

// A state file nested deeper than any saved state, in the host's document around the plug-in's
// block or in the block itself, is refused with a plain message and exit status 1, never by a
// signal: the nesting used to overflow the stack.
TEST_F (RenderToolTest, DeeplyNestedStateFilesAreRefusedNotCrashedOn)
{
    // Starts from a state the tool has saved itself, so that the files built from it are genuine
    // except for their nesting.
    const auto state = dir.getChildFile ("state.bin");
    ASSERT_EQ (
        runRender ({ input.getFullPathName(), output.getFullPathName(), "--save-state", state.getFullPathName() }).exitCode, 0);
    juce::MemoryBlock saved;
    ASSERT_TRUE (state.loadFileAsData (saved));
    // The saved file is XML in JUCE's binary wrapping. The plug-in's own block sits inside it as
    // base64 text in the IComponent element.
    const auto host = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (host, nullptr);

    // Wraps inner in 200000 nested elements. The tags add 7 characters a level, 1.4 million in
    // total, which stays well below the 16 MiB limit on state files even after base64 adds a
    // third. The refusal is thus due to the nesting and not to the size.
    const auto deep = [] (const juce::String& inner) { return repeated ("<a>", 200000) + inner + repeated ("</a>", 200000); };

    // Works on a copy, since the untouched document is still needed for the first of the two
    // files.
    auto deepComponent = *host;
    deepComponent.getChildByName ("IComponent")
        ->getFirstChildElement()
        ->setText (blockWith ("<PARAMETERS>" + deep ({}) + "</PARAMETERS>").toBase64Encoding());

    // The first file buries a valid host document under the nesting. The second has a normal host
    // document whose plug-in block is nested, so the fault shows up just when that inner block is
    // parsed.
    const std::pair<const char*, juce::MemoryBlock> files[] = {
        { "host document", blockWith (deep (host->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()))) },
        { "plug-in block", blockWith (deepComponent.toString (juce::XmlElement::TextFormat().singleLine())) },
    };

    for (const auto& [name, block] : files)
    {
        ASSERT_TRUE (state.replaceWithData (block.getData(), block.getSize()));
        // The run that saved the state wrote this file. Left in place it would make the tool
        // refuse because the output exists, and the check for its absence would fail.
        output.deleteFile();
        const auto result =
            runRender ({ input.getFullPathName(), output.getFullPathName(), "--load-state", state.getFullPathName() });
        // Exactly 1 and not merely non-zero, because a process killed by a signal also ends with a
        // non-zero status.
        EXPECT_EQ (result.exitCode, 1) << name << ": " << result.output;
        EXPECT_TRUE (result.output.contains ("rejects state file")) << name << ": " << result.output;
        EXPECT_FALSE (output.exists()) << name;
    }
}

// Runs a table of wrong command lines. Each must fail, say why in a single line and leave nothing
// where its output would have gone; afterwards the files that were there before are checked for
// changes.
TEST_F (RenderToolTest, MisuseEndsWithOneLineAndNoOutputFile)
{
    const auto text = dir.getChildFile ("notes.wav");
    text.replaceWithText ("not audio at all");
    const auto surround = dir.getChildFile ("surround.wav");
    writeWav (surround, makeSignal (3, 1000), 48000.0, 16);
    // Starts with the four letters JUCE puts in front of XML saved as binary, but no XML follows,
    // so the file gets past a check of its first bytes and still has to be refused.
    const auto badState = dir.getChildFile ("bad.state");
    badState.replaceWithText ("VC2! nonsense");
    const auto existing = dir.getChildFile ("existing.wav");
    // Stands in the way of a render without --force. Its text is compared at the end to show it
    // was not replaced.
    existing.replaceWithText ("keep me");
    const auto outs = dir.getChildFile ("outs");
    ASSERT_TRUE (outs.createDirectory());
    // Has the same file name as the input in another folder. In a batch both would be written to
    // outs/in.wav.
    const auto sameName = dir.getChildFile ("sub/in.wav");
    ASSERT_TRUE (sameName.getParentDirectory().createDirectory());
    // An exact copy of the input, which also serves at the end as the reference that the input was
    // not altered.
    ASSERT_TRUE (input.copyFileTo (sameName));
    const auto inOuts = outs.getChildFile ("in.wav");

    // One wrong command line, a fragment of the message it must produce, and a path that must be
    // absent afterwards.
    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        const char* message;
        // Where the run would have written had it gone ahead. Where that path is a file that has
        // to stay, as in "output is input", the fixture's unused output is named instead.
        juce::File mustNotExist;
    };

    const auto in = input.getFullPathName();
    const auto out = output.getFullPathName();
    // Several values sit just beyond a limit: saturator 31 where 30 is the most, and index 6 where
    // 5 is the last choice. The line break in a value must be printed as \n, or the message would
    // take two lines. /dev/zero has no end, so reading must stop at the limit by itself. "output
    // is input" passes --force to show that the option does not lift this rule. The outputs of the
    // batch cases would land in outs, which has to be empty at the end.
    const std::vector<Case> cases {
        { "missing input", { dir.getChildFile ("nothing.wav").getFullPathName(), out }, "no input file", output },
        { "not audio", { text.getFullPathName(), out }, "not an audio file", output },
        { "three channels", { surround.getFullPathName(), out }, "mono or stereo", output },
        { "unknown parameter", { in, out, "--set", "warmth=3" }, "unknown parameter 'warmth'", output },
        { "out of range", { in, out, "--set", "saturator=31" }, "takes a number from 1.00 to 30.00", output },
        { "not a number", { in, out, "--set", "output=loud" }, "takes a number", output },
        { "a line break in a value", { in, out, "--set", "drywet=1\n2" }, "not '1\\n2'", output },
        { "no such choice", { in, out, "--set", "oversampling=16x" }, "has no choice '16x'", output },
        { "no such index", { in, out, "--set", "saturationType=6" }, "has no choice '6'", output },
        { "bad switch", { in, out, "--set", "bypass=maybe" }, "takes on or off", output },
        { "rejected state", { in, out, "--load-state", badState.getFullPathName() }, "rejects state file", output },
        { "endless state file", { in, out, "--load-state", "/dev/zero" }, "/dev/zero holds more than 16 MiB", output },
        { "endless preset file", { in, out, "--preset", "/dev/zero" }, "/dev/zero holds more than 16 MiB", output },
        { "unwritable folder", { in, "/nonexistent/folder/out.wav" }, "no folder", juce::File ("/nonexistent/folder/out.wav") },
        { "output is input", { in, in, "--force" }, "overwrite the input", output },
        { "existing output", { in, existing.getFullPathName() }, "--force", output },
        { "unknown format",
          { in, dir.getChildFile ("out.mp3").getFullPathName() },
          "output format",
          dir.getChildFile ("out.mp3") },
        { "no output folder", { "--out-dir", dir.getChildFile ("nowhere").getFullPathName(), in }, "no folder", output },
        { "output folder not writable", { "--out-dir", "/proc", in }, "cannot write to /proc", juce::File ("/proc/in.wav") },
        { "one name twice",
          { "--out-dir", outs.getFullPathName(), in, sameName.getFullPathName() },
          "would both be written",
          inOuts },
        { "batch output is input", { "--out-dir", dir.getFullPathName(), in }, "overwrite the input", output },
        { "no jobs", { "--out-dir", outs.getFullPathName(), "-j", "0", in }, "-j expects a whole number", inOuts },
        { "jobs not a number", { "--out-dir", outs.getFullPathName(), "-j", "two", in }, "-j expects a whole number", inOuts },
        { "unknown batch format", { "--out-dir", outs.getFullPathName(), "--format", "mp3", in }, "--format expects", inOuts },
        { "a batch of files in a format not written",
          { "--out-dir", outs.getFullPathName(), dir.getChildFile ("song.mp3").getFullPathName() },
          "choose one with --format",
          outs.getChildFile ("song.mp3") },
        { "format without batch", { in, out, "--format", "flac" }, "--format goes with --out-dir", output },
        { "no batch inputs", { "--out-dir", outs.getFullPathName() }, "no input files", inOuts },
    };

    for (const auto& c : cases)
    {
        const auto result = runRender (c.arguments);
        // Any failure will do here, since the status differs with the kind of mistake: elsewhere 2
        // is expected for a malformed argument and 1 for a rejected file.
        EXPECT_NE (result.exitCode, 0) << c.name;
        EXPECT_TRUE (result.output.contains (c.message)) << c.name << ": " << result.output;
        // True just when no line break is left inside the trimmed output, which means the whole
        // message is one line.
        EXPECT_EQ (result.output.trim().upToFirstOccurrenceOf ("\n", false, false), result.output.trim()) << c.name;
        EXPECT_FALSE (c.mustNotExist.exists()) << c.name;
    }

    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    // The cases that name the input as their output must have left it as it was.
    EXPECT_TRUE (identical (readWav (input), readWav (sameName)));
    // Searches subfolders too, because a temporary file is made in the folder of its output and
    // the cases write to several.
    EXPECT_EQ (dir.findChildFiles (juce::File::findFiles, true, "*.tmp").size(), 0);
    // No batch case may have rendered some of its files before finding the mistake.
    EXPECT_EQ (outs.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

// A file name in Latin-1, say: not text the program can hold, refused before anything is read.
TEST_F (RenderToolTest, AnArgumentThatIsNotUtf8IsRefused)
{
    // A juce::String cannot carry a byte that is not text, so the shell makes it. Octal 351 is the
    // byte 0xE9, which in UTF-8 would have to be followed by continuation bytes, but a full stop
    // comes next. The tool's path is passed as $0, so the bad name is argument 1 of the tool, as
    // the message says.
    const auto result = runProgram ({ "/bin/bash", "-c", R"cmd("$0" "$(printf 'caf\351.wav')" out.wav)cmd", QUORBY_RENDER_TOOL });
    EXPECT_EQ (result.exitCode, 2) << result.output;
    EXPECT_EQ (result.output.trim(), "quorby-render: argument 1 is not UTF-8 text");
}

TEST_F (RenderToolTest, HelpAndVersionGoToStandardOutput)
{
    // Run without --plugin, as these options should need no bundle to be named.
    const auto help = runProgram ({ QUORBY_RENDER_TOOL, "--help" });
    EXPECT_EQ (help.exitCode, 0);
    // Checked in standardOutput alone; output would also contain the text if it went to standard
    // error.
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
    // The exact text, line break included, so this line has to change together with the program's
    // version.
    EXPECT_EQ (version.standardOutput, "quorby-render 1.0.4\n");
}

// The first line of the list names the bundle's full path. The line break in the expected text
// keeps a longer path with the same beginning from passing.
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
    // The copy is made from the file's contents and may lack the permission to execute, without
    // which it could not be started.
    ASSERT_TRUE (program.setExecutePermission (true));
    const auto home = dir.getChildFile ("home");
    const auto installed = home.getChildFile (".vst3/TarnhollowQuorby.vst3");
    ASSERT_TRUE (installed.getParentDirectory().createDirectory());
    // Creates the link at installed, pointing to the bundle of this build, which saves copying the
    // bundle.
    ASSERT_TRUE (juce::File (QUORBY_VST3_BUNDLE).createSymbolicLink (installed, false));

    // No --plugin here: the program has to find the bundle by itself, with HOME set to the folder
    // prepared above.
    const auto listed = runProgram ({ program.getFullPathName(), "--list" }, { { "HOME", home.getFullPathName() } });
    ASSERT_EQ (listed.exitCode, 0) << listed.output;
    // Expects the path of the link and not of the bundle it points to, which shows that the folder
    // under HOME was the one searched.
    EXPECT_TRUE (listed.standardOutput.startsWith ("Loaded " + installed.getFullPathName() + "\n")) << listed.output;
}

TEST_F (RenderToolTest, NonFiniteOutputIsCountedAndFailsTheRender)
{
    // NaN samples in a float input: bypassed, the plug-in passes exactly them through; running,
    // its wet path turns at least them into NaN too. Neither may pass for silence.
    auto signal = makeSignal (2, 24000, 5);
    signal.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    // Two NaNs and one infinity, spread over both channels and placed up to the very last frame,
    // so that the count cannot be right unless the whole render is examined.
    signal.setSample (1, 7000, std::numeric_limits<float>::quiet_NaN());
    signal.setSample (0, 23999, std::numeric_limits<float>::infinity());
    const auto poisoned = dir.getChildFile ("poisoned.wav");
    writeWav (poisoned, signal, 48000.0, 32);

    // With --float the samples can reach the output file unchanged; integer formats cannot hold
    // NaN. Bypassed, exactly the 3 bad samples must be counted out of 2 channels of 24000, which
    // is 48000.
    const auto bypassed = runRender ({ poisoned.getFullPathName(), output.getFullPathName(), "--set", "bypass=on", "--float" });
    EXPECT_NE (bypassed.exitCode, 0);
    EXPECT_TRUE (bypassed.output.contains ("3 of 48000 output samples are not finite")) << bypassed.output;
    EXPECT_FALSE (bypassed.output.contains ("-120.0 dB")) << bypassed.output;
    // The render is found to be bad only through its samples, so by then the work is done; still
    // no file may be left under the output's name.
    EXPECT_FALSE (output.exists());

    const auto running = runRender ({ poisoned.getFullPathName(), output.getFullPathName(), "--float" });
    EXPECT_NE (running.exitCode, 0);
    // No number is expected here, since the effect may spread one bad sample over others.
    EXPECT_TRUE (running.output.contains ("output samples are not finite")) << running.output;
    EXPECT_FALSE (output.exists());
}

// Renders four files one by one and then the same four as a batch on two threads, and compares the
// resulting files byte for byte. State shared between the threads or left over from one file to
// the next would show as a difference.
TEST_F (RenderToolTest, ABatchOnTwoThreadsWritesWhatSingleRendersWrite)
{
    struct Source
    {
        const char* name;
        int channels, length, bits;
        double rate;
    };

    // Different lengths, channel counts, bit depths and rates, so the threads finish out of order.
    const Source sources[] = {
        { "a.wav", 2, 40000, 24, 48000.0 },
        { "b.wav", 1, 12345, 16, 44100.0 },
        { "c.wav", 2, 777, 32, 96000.0 },
        { "d.wav", 1, 30001, 32, 48000.0 },
    };
    // Used for the single renders and the batch alike. The block of 100 divides the length of just
    // one of the files, a.wav, so the others end in a partial block.
    const juce::StringArray settings { "--set", "saturationType=sine wavefolding", "--set", "oversampling=4x", "--block", "100" };
    const auto ins = dir.getChildFile ("ins"), alone = dir.getChildFile ("alone"), batch = dir.getChildFile ("batch");

    for (const auto& made : { ins, alone, batch })
        ASSERT_TRUE (made.createDirectory());

    juce::StringArray batchArguments { "--out-dir", batch.getFullPathName(), "-j", "2" };
    batchArguments.addArray (settings);
    // Raised before each use, so the files get the seeds 41 to 44 and different signals; a batch
    // that mixed up its files would be noticed.
    unsigned seed = 40;

    for (const auto& source : sources)
    {
        const auto in = ins.getChildFile (source.name);
        writeWav (in, makeSignal (source.channels, source.length, ++seed), source.rate, source.bits);
        juce::StringArray single { in.getFullPathName(), alone.getChildFile (source.name).getFullPathName() };
        single.addArray (settings);
        ASSERT_EQ (runRender (single).exitCode, 0) << source.name;
        batchArguments.add (in.getFullPathName());
    }

    const auto result = runRender (batchArguments);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.standardOutput.contains ("4 files: ")) << result.output;

    for (const auto& source : sources)
    {
        EXPECT_TRUE (result.standardOutput.contains (juce::String (source.name) + ": ")) << source.name;
        // Compares the files themselves and not just their samples, so header, bit depth and rate
        // must agree as well.
        EXPECT_TRUE (batch.getChildFile (source.name).hasIdenticalContentTo (alone.getChildFile (source.name))) << source.name;
    }

    // Counts the files to catch extra ones, such as temporary files that were left behind.
    EXPECT_EQ (batch.getNumberOfChildFiles (juce::File::findFiles), 4);
}

// A batch with good, unreadable, cut and unsuitable inputs has to go on past the bad ones, name
// each of them and still fail as a whole. The second half feeds the FLAC results back in, one of
// them cut short.
TEST_F (RenderToolTest, ABatchReportsEachBadFileAndRendersTheRest)
{
    const auto ins = dir.getChildFile ("ins"), outs = dir.getChildFile ("outs"), again = dir.getChildFile ("again");

    for (const auto& made : { ins, outs, again })
        ASSERT_TRUE (made.createDirectory());

    const auto file = [&] (const char* name) { return ins.getChildFile (name); };
    writeWav (file ("good.wav"), makeSignal (2, 20000, 1), 48000.0, 24);
    writeWav (file ("mono.wav"), makeSignal (1, 5001, 2), 44100.0, 16);
    writeWav (file ("taken.wav"), makeSignal (2, 3000, 3), 48000.0, 16);
    writeWav (file ("surround.wav"), makeSignal (3, 1000, 4), 48000.0, 16);
    file ("notes.wav").replaceWithText ("not audio at all");
    writeWav (file ("whole.wav"), makeSignal (2, 20000, 5), 48000.0, 24);

    // Cut halfway through its samples, as an interrupted copy would leave it.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file ("whole.wav").loadFileAsData (bytes));
    // Keeps the first half of the bytes, header included, so the header still promises 20000
    // frames. whole.wav itself is not part of the batch.
    ASSERT_TRUE (file ("truncated.wav").replaceWithData (bytes.getData(), bytes.getSize() / 2));
    // Where taken.wav would be written with --format flac. As --force is not given, this file must
    // survive and the input counts as failed.
    outs.getChildFile ("taken.flac").replaceWithText ("keep me");

    juce::StringArray arguments { "--out-dir", outs.getFullPathName(), "--format", "flac", "-j", "2" };

    for (const auto* name : { "good.wav", "notes.wav", "truncated.wav", "mono.wav", "surround.wav", "taken.wav" })
        arguments.add (file (name).getFullPathName());

    const auto result = runRender (arguments);
    EXPECT_NE (result.exitCode, 0);

    // Three of the six fail: notes.wav, surround.wav and taken.wav. The truncated file counts as
    // rendered, with a note, and so appears both with a result line and with its warning.
    for (const auto& line :
         juce::StringArray { "good.flac: ",
                             "mono.flac: ",
                             "truncated.flac: ",
                             "not an audio file that can be read: " + file ("notes.wav").getFullPathName(),
                             "truncated.wav is truncated or damaged: its audio ends before its header says; rendered the ",
                             "surround.wav has 3 channels",
                             "taken.flac exists",
                             "6 files, 3 failed: " })
        EXPECT_TRUE (result.output.contains (line)) << line << " in:\n" << result.output;

    EXPECT_EQ (outs.getChildFile ("taken.flac").loadFileAsString(), "keep me");
    EXPECT_EQ (outs.getNumberOfChildFiles (juce::File::findFiles), 4) << "good, mono, truncated and the file that was there";

    // A truncated input renders what it holds: its whole frames, as many as the render says.
    const auto* start = static_cast<const char*> (bytes.getData());
    const std::string_view marker ("data");
    // Finds the letters that open the data chunk and skips them and the 4-byte size behind them, 8
    // bytes together, to reach the first sample. Searching avoids relying on a fixed header
    // length.
    const auto dataStart = (size_t) (std::search (start, start + bytes.getSize(), marker.begin(), marker.end()) - start) + 8;
    // A frame takes 6 bytes, 2 channels of 3 bytes each, and the division drops a frame that was
    // cut. With a 44-byte header the file would have 120044 bytes and its half 60022; less the
    // header that leaves 59978 bytes, or 9996 frames.
    const auto wholeFrames = (int) ((bytes.getSize() / 2 - dataStart) / 6);
    const auto cutShort = readWhole (outs.getChildFile ("truncated.flac"));
    EXPECT_EQ (cutShort.getNumSamples(), wholeFrames);
    EXPECT_TRUE (result.output.contains ("rendered the " + juce::String (wholeFrames) + " frames it holds")) << result.output;

    // The FLAC files read back whole; the same file cut short renders as far as it goes.
    ASSERT_TRUE (outs.getChildFile ("good.flac").loadFileAsData (bytes));
    ASSERT_TRUE (file ("cut.flac").replaceWithData (bytes.getData(), bytes.getSize() / 2));
    // No --format is given this time: FLAC inputs give FLAC outputs, under the same names in
    // another folder.
    const auto fromFlac = runRender ({ "--out-dir",
                                       again.getFullPathName(),
                                       outs.getChildFile ("good.flac").getFullPathName(),
                                       outs.getChildFile ("mono.flac").getFullPathName(),
                                       file ("cut.flac").getFullPathName() });
    // An input that is cut short is worth a warning but is no failure, so the batch succeeds.
    EXPECT_EQ (fromFlac.exitCode, 0) << fromFlac.output;
    EXPECT_TRUE (fromFlac.output.contains ("cut.flac is truncated or damaged")) << fromFlac.output;
    EXPECT_FALSE (fromFlac.output.contains ("good.flac is truncated")) << fromFlac.output;
    EXPECT_TRUE (fromFlac.output.contains ("3 files: ")) << fromFlac.output;
    EXPECT_EQ (readWhole (again.getChildFile ("good.flac")).getNumSamples(), 20000);
    EXPECT_EQ (readWhole (again.getChildFile ("mono.flac")).getNumSamples(), 5001);
    // FLAC compresses, so half of the bytes does not correspond to a known number of frames. The
    // test asks just that something was rendered, and less than the whole.
    const auto rest = readWhole (again.getChildFile ("cut.flac")).getNumSamples();
    EXPECT_GT (rest, 0);
    EXPECT_LT (rest, 20000);
    EXPECT_EQ (dir.findChildFiles (juce::File::findFiles, true, "*.tmp").size(), 0);
}

// Interrupts a render while it is writing and expects the temporary file to be gone, the output
// absent and the status to tell which signal it was.
TEST_F (RenderToolTest, AnInterruptedRenderLeavesNoFileBehind)
{
    const auto longInput = dir.getChildFile ("long.wav");
    // A minute of stereo audio. Together with 8x oversampling and blocks of 16 frames, 180000 of
    // them, this keeps the render busy long enough for the signal to arrive before it ends.
    writeWav (longInput, makeSignal (2, 48000 * 60, 3), 48000.0, 16);

    for (const auto number : { SIGINT, SIGTERM })
    {
        // Uses RenderProcess directly, because runRender returns after the program has ended, when
        // there is nothing left to signal.
        RenderProcess process ({ QUORBY_RENDER_TOOL,
                                 "--plugin",
                                 QUORBY_VST3_BUNDLE,
                                 longInput.getFullPathName(),
                                 output.getFullPathName(),
                                 "--set",
                                 "oversampling=8x",
                                 "--block",
                                 "16" });
        ASSERT_TRUE (process.started());

        // Signalled once its temporary file exists, that is, while it writes.
        const auto temporaries = [&] { return dir.findChildFiles (juce::File::findFiles, false, "*.tmp").size(); };
        // Gives up after 30 seconds, so that a program that fails at once or hangs makes the test
        // fail instead of blocking it.
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;

        while (temporaries() == 0 && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));

        // If the wait ran out this is 0, and the test stops before signalling a process that may
        // have ended.
        ASSERT_EQ (temporaries(), 1) << process.standardError();
        process.signal (number);
        // The usual way to report death by a signal: 130 for SIGINT, which is 2, and 143 for
        // SIGTERM, which is 15.
        EXPECT_EQ (process.wait(), 128 + number) << process.standardError();
        // Also needed by the next round, which waits for a temporary file to appear and would take
        // a leftover for its own.
        EXPECT_EQ (temporaries(), 0) << number;
        EXPECT_FALSE (output.exists()) << number;
    }
}

// The bundle skips settled silence too: its renders of a signal with silent gaps equal full
// processing in process, bit for bit.
TEST_F (RenderToolTest, SilentGapsRenderAsFullProcessingDoes)
{
    const auto signal = makeSignalWithSilentGaps();
    writeWav (input, signal.audio, 48000.0, 32);

    // Each choice is held both as the text for the command line and as the index for the
    // processor. The two must name the same choice.
    struct Setting
    {
        const char* curve;
        int curveIndex;
        const char* factor;
        int factorIndex;
        float mix;
    };

    for (const auto& setting : { Setting { "tanh", 0, "8x", 3, 1.0f }, Setting { "BLAMP fold", 5, "2x", 1, 0.35f } })
    {
        // The second setting writes to the same path, which the tool would refuse if the first
        // render were still there.
        output.deleteFile();
        const auto result = runRender ({ input.getFullPathName(),
                                         output.getFullPathName(),
                                         "--set",
                                         juce::String ("saturationType=") + setting.curve,
                                         "--set",
                                         juce::String ("oversampling=") + setting.factor,
                                         "--set",
                                         "drywet=" + juce::String (setting.mix),
                                         "--block",
                                         "512",
                                         "--float" });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        TarnhollowAudioProcessor processor;
        // The reference side processes silence in full, while the bundle keeps its shortcut. That
        // difference is the subject of the test; everything else has to be set alike.
        processor.setSkipsSilence (false);
        setPlain (processor, "saturationType", (float) setting.curveIndex);
        setPlain (processor, "oversampling", (float) setting.factorIndex);
        setPlain (processor, "drywet", setting.mix);
        processor.prepareToPlay (48000.0, 512);

        const auto rendered = readWav (output);
        ASSERT_EQ (rendered.getNumSamples(), signal.audio.getNumSamples());
        juce::MidiBuffer midi;

        for (int start = 0; start < rendered.getNumSamples(); start += 512)
        {
            // Taken from memory and not read back, which counts on the 32-bit float file holding
            // exactly these samples.
            auto block = slice (signal.audio, start, juce::jmin (512, rendered.getNumSamples() - start));
            processor.processBlock (block, midi);
            ASSERT_TRUE (identical (block, slice (rendered, start, block.getNumSamples())))
                << setting.curve << " at " << setting.factor << ": block at " << start;
        }
    }
}

namespace
{
// The bytes of a WAV file, each field as given, so that any of them can be wrong.
struct WavBytes
{
    juce::uint16 formatTag = 1; // 3 for float, 0xfffe for the extensible format
    juce::uint16 channels = 2;
    juce::uint32 rate = 48000;
    juce::uint16 bits = 16;
    // Decides how many sample bytes are really written; dataSize changes just what the header
    // claims about them.
    juce::uint32 frames = 100;
    std::optional<juce::uint32> dataSize; // the data chunk's size field, if not the true one
    // Holds zero bytes in its middle, so it is written with an explicit length of 16 and cannot be
    // treated as ordinary C text. A replacement must be 16 bytes long too.
    const char* subformat = "\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"; // PCM
    // Build these with chunk(), which can claim a size other than the bytes it holds.
    juce::MemoryBlock before; // chunks between "fmt " and "data"
    bool withData = true;

    // Assembles the part behind the RIFF size first, since that size has to be written before it.
    juce::MemoryBlock make() const
    {
        juce::MemoryOutputStream body;
        // Bits are rounded up to whole bytes: 7 bits take 1 byte, 24 take 3, and 0 bits or 0
        // channels give frames of no bytes, so the data chunk is then empty. The default is 4
        // bytes a frame.
        const auto bytesPerFrame = (juce::uint32) (channels * ((bits + 7) / 8));
        const auto extensible = formatTag == 0xfffe;
        body.write ("WAVEfmt ", 8);
        // The plain format chunk has 16 bytes. The extensible one adds 24: a 2-byte length, 2
        // bytes of valid bits, the 4-byte mask and the 16-byte sub-format.
        body.writeInt (extensible ? 40 : 16);
        body.writeShort ((short) formatTag);
        body.writeShort ((short) channels);
        body.writeInt ((int) rate);
        // Unsigned arithmetic, so at the extreme rates the product wraps around and the field
        // holds its low 32 bits.
        body.writeInt ((int) (rate * bytesPerFrame));
        body.writeShort ((short) bytesPerFrame);
        body.writeShort ((short) bits);

        if (extensible)
        {
            // The length of what follows in this chunk: 2 + 4 + 16 bytes.
            body.writeShort (22);
            body.writeShort ((short) bits);
            body.writeInt (channels == 2 ? 3 : 4); // the speakers' mask
            body.write (subformat, 16);
        }

        body << before;

        if (withData)
        {
            const auto size = frames * bytesPerFrame;
            body.write ("data", 4);
            // The claim may differ from what follows: with dataSize 4000 the loop below still
            // writes the true 400 bytes of the default file.
            body.writeInt ((int) dataSize.value_or (size));

            for (juce::uint32 i = 0; i < size; ++i)
                body.writeByte ((char) (i * 7));
        }

        juce::MemoryOutputStream file;
        file.write ("RIFF", 4);
        // Matches the bytes really present, even when dataSize does not. By default that is 436,
        // for a file of 444 bytes: a 44-byte header and 400 bytes of samples.
        file.writeInt ((int) body.getDataSize());
        file << body.getMemoryBlock();
        return file.getMemoryBlock();
    }
};

// Makes a chunk of zeros whose claimed size and real length are independent. The "bext" case
// claims 0x7fffffff bytes and has 100.
juce::MemoryBlock chunk (const char* name, juce::uint32 size, size_t bytesPresent)
{
    juce::MemoryOutputStream out;
    out.write (name, 4);
    out.writeInt ((int) size);
    out.writeRepeatedByte (0, bytesPresent);
    return out.getMemoryBlock();
}

// An AIFF file whose sample rate, an 80-bit extended number, is infinite.
juce::MemoryBlock aiffAtInfiniteRate()
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    // Counts everything behind this field: the 4 letters of the form type, the COMM chunk of 8 +
    // 18 bytes, the SSND chunk's header and two fields of 16 bytes together, and 400 bytes of
    // samples for 100 stereo frames of 16 bits.
    out.writeIntBigEndian (4 + 26 + 16 + 400);
    out.write ("AIFFCOMM", 8);
    // 2 bytes of channels, 4 of frames, 2 of bit depth and 10 of sample rate.
    out.writeIntBigEndian (18);
    out.writeShortBigEndian (2);
    out.writeIntBigEndian (100);
    out.writeShortBigEndian (16);
    out.write ("\x7f\xff\x80\x00\x00\x00\x00\x00\x00\x00", 10);
    out.write ("SSND", 4);
    out.writeIntBigEndian (8 + 400);
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    out.writeRepeatedByte (1, 400);
    return out.getMemoryBlock();
}

// A copy of a FLAC file with the 64 bits of its stream information that hold the rate, the
// channels, the bit depth and the length replaced.
juce::MemoryBlock
withStreamInfo (const juce::MemoryBlock& flac, juce::uint64 rate, juce::uint64 channels, juce::uint64 bits, juce::uint64 frames)
{
    auto copy = flac;
    // From the top, 20 bits of rate, 3 of channels less one, 5 of bit depth less one and 36 of
    // frames. Eight channels are thus stored as 7. Nothing is masked, so a value too large for its
    // field would spill into the one above.
    const auto packed = rate << 44 | (channels - 1) << 41 | (bits - 1) << 36 | frames;

    // The fields start at byte 18: 4 bytes of file marker, 4 of block header and 10 of block and
    // frame sizes come before them. The highest byte goes first, as FLAC is big-endian.
    for (int i = 0; i < 8; ++i)
        copy[(size_t) (18 + i)] = (char) (packed >> (56 - 8 * i));

    return copy;
}
} // namespace

// Damaged and hostile files: each is refused with one line that names it, or rendered, never a
// crash, a sanitizer's report, a hang or a render of audio that is not there.
TEST_F (RenderToolTest, DamagedAudioFilesAreRefusedOrRenderWhatTheyHold)
{
    // A small FLAC file to damage, written as quorby-render writes one.
    const auto flacFile = dir.getChildFile ("small.flac"), wav16 = dir.getChildFile ("small.wav");
    writeWav (wav16, makeSignal (2, 5000, 9), 48000.0, 16);
    ASSERT_EQ (runRender ({ wav16.getFullPathName(), flacFile.getFullPathName() }).exitCode, 0);
    juce::MemoryBlock flac;
    ASSERT_TRUE (flacFile.loadFileAsData (flac));
    // The length to expect when a changed header no longer tells the truth about it.
    const auto flacFrames = (int) readWhole (flacFile).getNumSamples();
    const auto damagedFolder = juce::File (QUORBY_SOURCE_DIR).getChildFile ("tests/hosted/damaged");
    juce::MemoryBlock mp3, aifc;
    ASSERT_TRUE (damagedFolder.getChildFile ("mp3-one-frame.mp3").loadFileAsData (mp3));
    ASSERT_TRUE (damagedFolder.getChildFile ("aifc-float-truncated-odd-log.aif").loadFileAsData (aifc));

    // Applies change to a default WavBytes, so each case below states just what is wrong with its
    // file.
    const auto wav = [] (auto change)
    {
        WavBytes bytes;
        change (bytes);
        return bytes.make();
    };
    const auto cut = [] (const juce::MemoryBlock& whole, size_t size) { return juce::MemoryBlock (whole.getData(), size); };
    // Seeds of the 64-bit containers, and one of their sizes set to `size`.
    const auto seed = [] (const char* name)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (
            juce::File (QUORBY_SOURCE_DIR).getChildFile ("fuzz/corpus/audio").getChildFile (name).loadFileAsData (bytes));
        return bytes;
    };
    const auto w64 = seed ("w64-24.w64"), rf64 = seed ("rf64-16.rf64"), caf = seed ("caf-16.caf"), au = seed ("au-16.au"),
               auOverflow = seed ("au-offset-plus-size-overflow.au");
    // Takes the bytes by value and returns the changed copy, so the seeds stay whole for other
    // cases. Writes width bytes from offset; both must lie inside the block. Big-endian starts
    // with the highest byte, so for width 4 the shifts are 24, 16, 8 and 0.
    const auto withSize =
        [] (juce::MemoryBlock bytes, size_t offset, std::uint64_t size, bool bigEndian = false, size_t width = 8)
    {
        for (size_t i = 0; i < width; ++i)
            bytes[offset + i] = (char) (size >> (8 * (bigEndian ? width - 1 - i : i)));

        return bytes;
    };
    // Puts an empty ID3 tag in front: a 10-byte header that announces 10 more bytes, filled with
    // zeros. The audio file then starts at byte 20, so a check that looks for sizes at fixed
    // places from the start of the file would miss them.
    const auto behindId3Tag = [] (const juce::MemoryBlock& bytes)
    {
        juce::MemoryBlock tagged ("ID3\x03\0\0\0\0\0\x0a", 10);
        tagged.setSize (20, true);
        tagged.append (bytes.getData(), bytes.getSize());
        return tagged;
    };
    juce::MemoryBlock w64Finding;
    ASSERT_TRUE (damagedFolder.getChildFile ("w64-data-size-int64-max.w64").loadFileAsData (w64Finding));
    constexpr std::uint64_t int64Max = 0x7fffffffffffffff, uint64Max = 0xffffffffffffffff;
    // Where the sizes sit: W64's file at 16 and audio at 96; RF64's file at 20 and audio at 28;
    // CAF's audio at 4084, big-endian; AU's audio at 8, big-endian and 32 bits wide.
    constexpr size_t w64Riff = 16, w64Data = 96, rf64Riff = 20, rf64Data = 28, cafData = 4084, auData = 8;
    constexpr auto tooLarge = "(its header claims more bytes than the file holds)";

    // Negative, so it cannot be confused with a number of frames.
    constexpr int refused = -1;

    // One file and what must come of it. extension includes its dot. An empty message goes with a
    // clean render, where no note about truncation may appear.
    struct Case
    {
        const char* name;
        const char* extension;
        juce::MemoryBlock bytes;
        int frames;          // what renders, or `refused`
        const char* message; // in the refusal, or the note of a render that came up short
    };

    // Rates are tried one step outside the range of 8000 to 768000 Hz. "data cut short" keeps 200
    // of 400 sample bytes, which at 4 bytes a frame is 50 frames. A W64 size counts its chunk's
    // own header, and the audio chunk starts at byte 80, so getSize() - 80 reaches exactly the end
    // of the file and one more is too much. Each 64-bit container also has a whole file in the
    // table, which shows that the refusals come from the changed size and not from the format.
    const std::vector<Case> cases {
        { "whole", ".wav", wav ([] (auto&) {}), 100, "" },
        { "bext claims 2 GiB, no data",
          ".wav",
          wav ([] (auto& w) { w.before = chunk ("bext", 0x7fffffff, 100), w.withData = false; }),
          refused,
          "not an audio file that can be read" },
        { "extensible, 256 channels",
          ".wav",
          wav ([] (auto& w) { w.formatTag = 0xfffe, w.channels = 256, w.bits = 24, w.frames = 3; }),
          refused,
          "has 256 channels" },
        { "float at 2^31 - 1 Hz",
          ".wav",
          wav ([] (auto& w) { w.formatTag = 3, w.bits = 32, w.rate = 0x7fffffff; }),
          refused,
          "is at 2147483647 Hz" },
        { "header cut short", ".wav", cut (wav ([] (auto&) {}), 30), refused, "not an audio file that can be read" },
        { "data size past the end", ".wav", wav ([] (auto& w) { w.dataSize = 4000; }), 100, "truncated or damaged" },
        { "data cut short", ".wav", cut (wav ([] (auto&) {}), 44 + 200), 50, "truncated or damaged" },
        { "0 channels", ".wav", wav ([] (auto& w) { w.channels = 0; }), refused, "not an audio file that can be read" },
        { "3 channels", ".wav", wav ([] (auto& w) { w.channels = 3; }), refused, "has 3 channels" },
        { "2^31 frames declared", ".flac", withStreamInfo (flac, 48000, 2, 16, 1ULL << 31), flacFrames, "truncated or damaged" },
        { "0 Hz", ".wav", wav ([] (auto& w) { w.rate = 0; }), refused, "not an audio file that can be read" },
        { "1 Hz", ".wav", wav ([] (auto& w) { w.rate = 1; }), refused, "is at 1 Hz" },
        { "7,999 Hz", ".wav", wav ([] (auto& w) { w.rate = 7999; }), refused, "is at 7999 Hz" },
        { "768,001 Hz", ".wav", wav ([] (auto& w) { w.rate = 768001; }), refused, "is at 768001 Hz" },
        { "2^32 - 1 Hz", ".wav", wav ([] (auto& w) { w.rate = 0xffffffff; }), refused, "not an audio file that can be read" },
        { "0 bits", ".wav", wav ([] (auto& w) { w.bits = 0; }), refused, "not an audio file that can be read" },
        { "7 bits (in bytes, as WAV allows)", ".wav", wav ([] (auto& w) { w.bits = 7; }), 100, "" },
        { "64-bit integers", ".wav", wav ([] (auto& w) { w.bits = 64; }), refused, "not an audio file that can be read" },
        { "extensible, unknown sub-format",
          ".wav",
          wav ([] (auto& w)
               { w.formatTag = 0xfffe, w.subformat = "\x77\x77\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"; }),
          refused,
          "not an audio file that can be read" },
        { "AIFF at an infinite rate", ".aif", aiffAtInfiniteRate(), refused, "Hz; hosts run at 8000 to 768000 Hz" },
        { "FLAC stream information damaged",
          ".flac",
          withStreamInfo (flac, 0, 8, 4, 0),
          refused,
          "not an audio file that can be read" },
        { "MP3 of one damaged frame", ".mp3", mp3, refused, "(damaged, or not audio)" },
        { "AIFC cut short, bytes in its log that are not text", ".aif", aifc, 2, "truncated or damaged" },
        { "W64 whole", ".w64", w64, 64, "" },
        { "W64 audio of 2^63 - 1 bytes", ".w64", w64Finding, refused, tooLarge },
        { "W64 audio of 2^64 - 1 bytes", ".w64", withSize (w64, w64Data, uint64Max), refused, tooLarge },
        { "W64 audio one byte past the end", ".w64", withSize (w64, w64Data, w64.getSize() - 80 + 1), refused, tooLarge },
        { "W64 file of 2^63 - 1 bytes", ".w64", withSize (w64, w64Riff, int64Max), refused, tooLarge },
        { "W64 behind an ID3 tag, audio of 2^63 - 1 bytes",
          ".w64",
          behindId3Tag (withSize (w64, w64Data, int64Max)),
          refused,
          tooLarge },
        { "RF64 whole", ".wav", rf64, 64, "" },
        { "RF64 audio of 2^63 - 1 bytes", ".wav", withSize (rf64, rf64Data, int64Max), refused, tooLarge },
        { "RF64 file of 2^64 - 1 bytes", ".wav", withSize (rf64, rf64Riff, uint64Max), refused, tooLarge },
        { "CAF whole", ".caf", caf, 64, "" },
        { "CAF audio of 2^63 - 1 bytes", ".caf", withSize (caf, cafData, int64Max, true), refused, tooLarge },
        { "CAF audio of -2 bytes", ".caf", withSize (caf, cafData, uint64Max - 1, true), refused, tooLarge },
        { "AU whole", ".au", au, 64, "" },
        { "AU audio to the end (-1)", ".au", withSize (au, auData, 0xffffffff, true, 4), 64, "" },
        { "AU offset and size past 32 bits together", ".au", auOverflow, refused, tooLarge },
        { "AU audio of 2^31 - 1 bytes", ".au", withSize (au, auData, 0x7fffffff, true, 4), refused, tooLarge },
        { "AU audio past the end, within 32 bits", ".au", withSize (au, auData, 1000, true, 4), 64, "" },
    };

    for (const auto& c : cases)
    {
        // The name must carry the case's extension, and it appears in the message that is checked
        // below.
        const auto damaged = dir.getChildFile ("damaged").withFileExtension (c.extension);
        ASSERT_TRUE (damaged.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        // A case before this one may have rendered here, and without --force the tool would refuse
        // for that reason instead of the one under test.
        output.deleteFile();
        const auto result = runRender ({ damaged.getFullPathName(), output.getFullPathName() });
        // Its own lines; a decoder library may add warnings of its own (libmpg123 does).
        juce::StringArray errorLines;

        // Drops standard output from the front of the combined text, which leaves standard error,
        // and keeps the lines that start with the program's name.
        for (const auto& line :
             juce::StringArray::fromLines (result.output.fromFirstOccurrenceOf (result.standardOutput, false, false)))
            if (line.startsWith ("quorby-render: "))
                errorLines.add (line);

        if (c.frames == refused)
        {
            EXPECT_EQ (result.exitCode, 1) << c.name << ": " << result.output;
            EXPECT_EQ (errorLines.size(), 1) << c.name << ": " << result.output;
            // The path and the reason must be in the same line. If there was no line at all,
            // JUCE's StringArray gives an empty string for index 0, so the check fails without
            // reading past the end.
            EXPECT_TRUE (errorLines[0].contains (damaged.getFullPathName()) && errorLines[0].contains (c.message))
                << c.name << ": " << result.output;
            EXPECT_FALSE (output.exists()) << c.name;
        }
        else
        {
            EXPECT_EQ (result.exitCode, 0) << c.name << ": " << result.output;
            // Counts what can really be read from the output, not what the program says it
            // rendered.
            EXPECT_EQ (readWhole (output).getNumSamples(), c.frames) << c.name;
            // Holds in both directions: a file that came up short must be noted as such, and a
            // whole one must not be.
            EXPECT_EQ (result.output.contains ("truncated or damaged"), juce::String (c.message).isNotEmpty())
                << c.name << ": " << result.output;
        }
    }

    EXPECT_EQ (dir.findChildFiles (juce::File::findFiles, true, "*.tmp").size(), 0);
}
