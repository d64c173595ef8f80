// The output that appears only when complete, the formats' limits it checks up front, and what
// each written format reads back as.
#include "OutputFile.h"
#include "render/ReadWhole.h"
#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <array>

using namespace quorby::test;

namespace
{
struct OutputFileTest : testing::Test
{
    // Committed files stay in the folder, so it is removed with its contents. This body runs
    // before the members are destroyed, while folder still knows its path.
    ~OutputFileTest() override { folder.getFile().deleteRecursively(); }

    // Counts temporary files as well as finished ones, so a leftover shows up in the total.
    int filesInFolder() const { return folder.getFile().getNumberOfChildFiles (juce::File::findFiles); }

    // Must be declared before dir, whose initialiser uses it.
    juce::TemporaryFile folder { "outputs" };
    // TemporaryFile supplies only a name; the folder itself is made here, before any test body
    // runs.
    juce::File dir = [this]
    {
        folder.getFile().createDirectory();
        return folder.getFile();
    }();
};

// Writes a whole buffer at 44100 Hz and commits it. The result is true only if the samples were
// accepted and commit() returned no error text; after a failed write, commit() is not called. A
// refusal by create() is also recorded as a test failure with its message.
bool write (const juce::File& file, const juce::AudioBuffer<float>& audio, SampleFormat samples)
{
    auto created = OutputFile::create (file, 44100, audio.getNumChannels(), samples, audio.getNumSamples());

    if (auto* error = std::get_if<juce::String> (&created))
    {
        ADD_FAILURE() << file.getFileName() << ": " << error->toStdString();
        return false;
    }

    auto& output = *std::get<std::unique_ptr<OutputFile>> (created);
    return output.write (audio, audio.getNumSamples()) && output.commit().isEmpty();
}
} // namespace

TEST_F (OutputFileTest, AppearsOnlyWhenCommittedAndLeavesNothingOtherwise)
{
    const auto destination = dir.getChildFile ("out.wav");
    juce::AudioBuffer<float> audio (2, 1000);
    audio.clear();

    {
        // Goes out of scope without commit(), so its destructor has to remove the temporary file.
        auto output = std::get<std::unique_ptr<OutputFile>> (OutputFile::create (destination, 48000, 2, {}, 1000));
        ASSERT_TRUE (output->write (audio, 1000));
        EXPECT_TRUE (output->temporary().existsAsFile());
        // The temporary file lies beside its destination, so filesInFolder() below would see it if
        // it stayed.
        EXPECT_EQ (output->temporary().getParentDirectory(), dir);
        EXPECT_FALSE (destination.exists());
    }

    EXPECT_EQ (filesInFolder(), 0) << "abandoned: the temporary file goes";

    auto output = std::get<std::unique_ptr<OutputFile>> (OutputFile::create (destination, 48000, 2, {}, 1000));
    ASSERT_TRUE (output->write (audio, 1000));
    EXPECT_EQ (output->commit(), "");
    // Destroying the output after a commit must neither remove the finished file nor leave a
    // second one.
    output.reset();
    EXPECT_TRUE (destination.existsAsFile());
    EXPECT_EQ (filesInFolder(), 1);
}

TEST_F (OutputFileTest, RefusesWhatAFormatCannotHold)
{
    struct Case
    {
        const char* name;
        SampleFormat samples;
        juce::int64 frames;
        const char* refusal; // empty when accepted
    };

    // Three hours of stereo: beyond 4 GiB as float, which WAV holds as RF64, and beyond the 2 GiB
    // AIFF can hold at 24 bits.
    const juce::int64 threeHours = 48000LL * 3600 * 3;

    // Three hours are 518,400,000 frames. At 24 bits a stereo frame takes 6 bytes, which makes
    // 3,110,400,000 bytes, over the 2,147,483,648 of 2 GiB; one second in the same format is
    // accepted. No audio is needed, as create() judges by the announced frame count.
    for (const auto& c : { Case { "long.wav", SampleFormat::float32(), threeHours, "" },
                           Case { "long.aif", { 24, false }, threeHours, "more than AIFF can" },
                           Case { "short.aif", { 24, false }, 48000, "" },
                           Case { "float.flac", SampleFormat::float32(), 48000, "FLAC cannot hold 32-bit float samples" },
                           Case { "wide.flac", { 32, false }, 48000, "FLAC cannot hold 32-bit samples" },
                           Case { "song.mp3", { 16, false }, 48000, "cannot tell the output format" } })
    {
        // An accepted output is destroyed at the end of its round without a commit, so accepted
        // and refused cases alike must leave the folder empty.
        const auto created = OutputFile::create (dir.getChildFile (c.name), 48000, 2, c.samples, c.frames);
        const auto* refusal = std::get_if<juce::String> (&created);

        if (juce::String (c.refusal).isEmpty())
            EXPECT_EQ (refusal, nullptr) << c.name << ": " << *refusal;
        else
            EXPECT_TRUE (refusal != nullptr && refusal->contains (c.refusal)) << c.name;
    }

    EXPECT_EQ (filesInFolder(), 0);
}

// Floats come back bit for bit; integers come back rounded to their step and clipped to full
// scale, and what was read from a file is written back unchanged, at its length: an odd one,
// which AIFF pads, and one shorter than a header chunk.
TEST_F (OutputFileTest, EveryFormatReadsBackWhatWasWritten)
{
    // The samples set below are edge cases: 1.0 lies one step above the highest integer value,
    // -1.0 is exactly the lowest, 1.7 and -3.0 must clip, and 1.0e-9 rounds to zero at up to 24
    // bits but is about two steps at 32.
    auto stereo = makeSignal (2, 3001, 7);
    stereo.setSample (0, 10, 1.0f);
    stereo.setSample (1, 11, -1.0f);
    stereo.setSample (0, 12, 1.7f);
    stereo.setSample (1, 13, -3.0f);
    stereo.setSample (0, 14, 1.0e-9f);
    juce::AudioBuffer<float> mono (1, stereo.getNumSamples());
    mono.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());
    const auto shortStereo = slice (stereo, 10, 3), shortMono = slice (mono, 10, 3);
    const std::array<const juce::AudioBuffer<float>*, 4> signals { &stereo, &mono, &shortStereo, &shortMono };

    for (const auto* extension : { "wav", "aif", "flac", "caf", "w64" })
    {
        for (const auto* signalPointer : signals)
            for (const auto samples : { SampleFormat { 8, false },
                                        SampleFormat { 16, false },
                                        SampleFormat { 24, false },
                                        SampleFormat { 32, false },
                                        SampleFormat::float32() })
            {
                const auto& signal = *signalPointer;
                const auto format = AudioFileFormats::forExtension (extension);
                ASSERT_TRUE (format.has_value());

                if (! AudioFileFormats::formatCode (*format, samples, signal.getNumChannels(), 44100).has_value())
                    continue; // refused up front, as above

                const auto what = juce::String (extension) + ", " + samples.describe() + ", " +
                                  juce::String (signal.getNumChannels()) + " channels";
                // The extension is part of the name because create() picks the format from it.
                const auto first = dir.getChildFile ("first." + juce::String (extension));
                const auto second = dir.getChildFile ("second." + juce::String (extension));
                ASSERT_TRUE (write (first, signal, samples)) << what;
                const auto read = readWhole (first);
                ASSERT_EQ (read.getNumSamples(), signal.getNumSamples()) << what;

                if (samples.isFloat)
                {
                    // No clipping here: 1.7 and -3.0 must come back as they are.
                    EXPECT_TRUE (identical (read, signal)) << what;
                }
                else
                {
                    // The distance between neighbouring integer values on a scale from -1 to 1:
                    // 2^-7 = 0.0078125 at 8 bits, 2^-15 at 16.
                    const auto step = std::ldexp (1.0, 1 - samples.bits);

                    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
                    {
                        for (int i = 0; i < signal.getNumSamples(); ++i)
                        {
                            // The positive end stops one step short of 1. At 8 bits both 1.0 and
                            // 1.7 are expected as 0.9921875, and -3.0 as -1.
                            const auto wanted = juce::jlimit (-1.0, 1.0 - step, (double) signal.getSample (channel, i));
                            // Plus what a float's 24-bit mantissa cannot hold of a 32-bit integer.
                            const auto tolerance = step / 2 + std::abs (wanted) * std::ldexp (1.0, -24);
                            // The mantissa's share matters most at 32 bits, where half a step is
                            // 2^-32 but the share reaches 2^-24 near full scale. ASSERT stops at
                            // the first bad sample rather than reporting thousands.
                            ASSERT_LE (std::abs ((double) read.getSample (channel, i) - wanted), tolerance)
                                << what << " at " << i;
                        }
                    }
                }

                // The values read back already lie on the format's steps, so a second pass has
                // nothing left to round or clip and must match exactly, without a tolerance.
                ASSERT_TRUE (write (second, read, samples)) << what;
                EXPECT_TRUE (identical (readWhole (second), read)) << what;
                first.deleteFile();
                second.deleteFile();
            }
    }
}
