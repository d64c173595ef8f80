// Arbitrary bytes as an audio file handed to quorby-render, through the renderer's own code that
// opens, judges and reads it, then a short render through the processor. A refusal is one line
// that names the file; a file that opens has what the judging promises; it never yields more
// frames than its bytes can hold; integer samples read as finite values within [-1, 1]; a
// lossless file's samples, written as quorby-render writes that format, read back the same; and
// the render of samples within full scale is finite. Memory is bounded by the run's malloc limit.
#include "InputFile.h"
#include "Oracle.h"
#include "OutputFile.h"
#include "PluginProcessor.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace
{
constexpr auto name = "fuzzed.input";
// Enough to reach every chunk a decoder buffers, short enough for thousands of inputs a second.
constexpr juce::int64 framesToRead = 1 << 18;
constexpr int framesKept = 8192;

// Bytes a frame takes at least where a file's samples are stored as they are.
int bytesPerUncompressedSample (int format)
{
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC)
        return 0;

    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW: return 1;
        case SF_FORMAT_PCM_16: return 2;
        case SF_FORMAT_PCM_24: return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: return 4;
        case SF_FORMAT_DOUBLE: return 8;
        default: return 0;
    }
}

// The extension quorby-render writes a file of this container under, if it writes it.
const char* writtenAs (int format)
{
    switch (format & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64: return "wav";
        case SF_FORMAT_AIFF: return "aif";
        case SF_FORMAT_FLAC: return "flac";
        case SF_FORMAT_CAF: return "caf";
        case SF_FORMAT_W64: return "w64";
        default: return nullptr;
    }
}

bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int frames)
{
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) frames) != 0)
            return false;

    return true;
}

juce::File scratchFolder()
{
    static const auto folder = []
    {
        auto made = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("quorby-audio-fuzz-" + juce::String ((int) getpid()));
        made.createDirectory();
        return made;
    }();
    return folder;
}

// Writes the samples as quorby-render writes the input's format and reads them back.
void checkRoundTrip (const InputFile& input, const juce::AudioBuffer<float>& head, int frames)
{
    const auto* extension = writtenAs (input.formatCode());
    const auto samples = input.sampleFormat();

    if (extension == nullptr || (! input.holdsPlainIntegers() && (input.formatCode() & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT))
        return;

    const auto file = scratchFolder().getChildFile (juce::String ("copy.") + extension);
    auto created = OutputFile::create (file, input.sampleRate(), input.numChannels(), samples, frames);

    if (std::holds_alternative<juce::String> (created))
        return; // a rate or depth this container is not written at

    auto& output = *std::get<std::unique_ptr<OutputFile>> (created);
    check (output.write (head, frames) && output.commit().isEmpty(), "the copy is written");

    auto reopened = InputFile::open (file);
    check (std::holds_alternative<std::unique_ptr<InputFile>> (reopened), "the copy opens");
    auto& copy = *std::get<std::unique_ptr<InputFile>> (reopened);
    check (copy.lengthInFrames() == frames && copy.numChannels() == input.numChannels() &&
               copy.sampleRate() == input.sampleRate() && copy.sampleFormat().isFloat == samples.isFloat &&
               copy.sampleFormat().bits >= samples.bits,
           "the copy has the input's length, channels, rate and sample format");
    juce::AudioBuffer<float> back (input.numChannels(), frames);
    check (copy.read (back) == frames && ! copy.endedEarly(), "the copy reads whole");
    check (sameBits (head, back, frames), "the copy reads back the same samples");
    file.deleteFile();
}

void checkRender (int sampleRate, const juce::AudioBuffer<float>& head, int frames)
{
    static TarnhollowAudioProcessor processor;
    static int preparedRate = 0;
    constexpr int blockSize = 512;

    if (preparedRate != sampleRate)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        preparedRate = sampleRate;
    }

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < frames; start += blockSize)
    {
        const auto length = juce::jmin (blockSize, frames - start);
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, length);

        for (int channel = 0; channel < 2; ++channel)
            view.copyFrom (channel, 0, head, juce::jmin (channel, head.getNumChannels() - 1), start, length);

        processor.processBlock (view, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                check (std::isfinite (view.getSample (channel, i)), "samples within full scale render finite");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto opened = InputFile::open (std::make_unique<juce::MemoryInputStream> (data, size, false), name);

    if (const auto* refusal = std::get_if<juce::String> (&opened))
    {
        check (refusal->contains (name) && ! refusal->containsAnyOf ("\r\n"), "a refusal is one line naming the file");
        return 0;
    }

    auto& input = *std::get<std::unique_ptr<InputFile>> (opened);
    const auto channels = input.numChannels();
    check (channels >= 1 && channels <= 2, "one or two channels");
    check (input.sampleRate() >= InputFile::lowestRate && input.sampleRate() <= InputFile::highestRate, "a rate hosts run at");
    check (input.lengthInFrames() > 0, "audio present");

    juce::AudioBuffer<float> chunk (channels, 4096), head (channels, framesKept);
    juce::int64 frames = 0;
    auto withinFullScale = true;

    while (frames < framesToRead)
    {
        const auto got = input.read (chunk);
        check (got >= 0 && got <= chunk.getNumSamples(), "a read fits its buffer");

        if (got == 0)
            break;

        for (int channel = 0; channel < channels; ++channel)
        {
            for (int i = 0; i < got; ++i)
            {
                const auto sample = chunk.getSample (channel, i);
                withinFullScale = withinFullScale && std::abs (sample) <= 1.0f;

                if (input.holdsPlainIntegers())
                    check (std::isfinite (sample) && std::abs (sample) <= 1.0f, "integer samples are finite, within [-1, 1]");
            }
        }

        if (frames < framesKept)
            for (int channel = 0; channel < channels; ++channel)
                head.copyFrom (
                    channel, (int) frames, chunk, channel, 0, (int) juce::jmin ((juce::int64) got, framesKept - frames));

        frames += got;
    }

    if (const auto bytes = bytesPerUncompressedSample (input.formatCode()); bytes > 0)
        check (frames * channels * bytes <= (juce::int64) size, "no more frames than the bytes hold");

    const auto kept = (int) juce::jmin (frames, (juce::int64) framesKept);

    if (frames < framesToRead && ! input.endedEarly())
        checkRoundTrip (input, head, kept);

    if (withinFullScale)
        checkRender (input.sampleRate(), head, kept);

    return 0;
}
