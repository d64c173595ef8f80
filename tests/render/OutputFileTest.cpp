// The output that appears only when complete, and the formats' limits it checks up front.
#include "OutputFile.h"
#include "AudioFileFormats.h"

#include <gtest/gtest.h>

namespace
{
struct OutputFileTest : testing::Test
{
    OutputFileTest() { AudioFileFormats::registerAll (formats); }
    ~OutputFileTest() override { folder.getFile().deleteRecursively(); }

    int filesInFolder() const { return folder.getFile().getNumberOfChildFiles (juce::File::findFiles); }

    juce::AudioFormatManager formats;
    juce::TemporaryFile folder { "outputs" };
    juce::File dir = [this]
    {
        folder.getFile().createDirectory();
        return folder.getFile();
    }();
};
} // namespace

TEST_F (OutputFileTest, AppearsOnlyWhenCommittedAndLeavesNothingOtherwise)
{
    const auto destination = dir.getChildFile ("out.wav");
    juce::AudioBuffer<float> audio (2, 1000);
    audio.clear();

    {
        auto output = std::get<std::unique_ptr<OutputFile>> (OutputFile::create (destination, formats, 48000.0, 2, 24, 1000));
        ASSERT_TRUE (output->writer().writeFromAudioSampleBuffer (audio, 0, 1000));
        EXPECT_TRUE (output->temporary().existsAsFile());
        EXPECT_EQ (output->temporary().getParentDirectory(), dir);
        EXPECT_FALSE (destination.exists());
    }

    EXPECT_EQ (filesInFolder(), 0) << "abandoned: the temporary file goes";

    auto output = std::get<std::unique_ptr<OutputFile>> (OutputFile::create (destination, formats, 48000.0, 2, 24, 1000));
    ASSERT_TRUE (output->writer().writeFromAudioSampleBuffer (audio, 0, 1000));
    EXPECT_EQ (output->commit(), "");
    output.reset();
    EXPECT_TRUE (destination.existsAsFile());
    EXPECT_EQ (filesInFolder(), 1);
}

TEST_F (OutputFileTest, RefusesWhatAFormatCannotHold)
{
    struct Case
    {
        const char* name;
        int bits;
        juce::int64 samples;
        const char* refusal; // empty when accepted
    };

    // Three hours of stereo: beyond 4 GiB as float, which WAV holds as RF64, and beyond the 2 GiB
    // AIFF can hold at 24 bits.
    const juce::int64 threeHours = 48000LL * 3600 * 3;

    for (const auto& c : { Case { "long.wav", 32, threeHours, "" },
                           Case { "long.aif", 24, threeHours, "more than AIFF can" },
                           Case { "short.aif", 24, 48000, "" },
                           Case { "float.flac", 32, 48000, "FLAC file cannot hold 32-bit samples" },
                           Case { "song.mp3", 16, 48000, "cannot tell the output format" } })
    {
        const auto created = OutputFile::create (dir.getChildFile (c.name), formats, 48000.0, 2, c.bits, c.samples);
        const auto* refusal = std::get_if<juce::String> (&created);

        if (juce::String (c.refusal).isEmpty())
            EXPECT_EQ (refusal, nullptr) << c.name << ": " << *refusal;
        else
            EXPECT_TRUE (refusal != nullptr && refusal->contains (c.refusal)) << c.name;
    }

    EXPECT_EQ (filesInFolder(), 0);
}
