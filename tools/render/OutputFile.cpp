#include "OutputFile.h"

#include "InterruptCleanup.h"

#include <sndfile.h>

#include <cmath>
#include <utility>

struct OutputFile::Sink
{
    ~Sink() { close(); }

    int close()
    {
        auto* open = std::exchange (file, nullptr);
        return open != nullptr ? sf_close (open) : 0;
    }

    SNDFILE* file = nullptr;
};

OutputFile::OutputFile (const juce::File& target, const juce::File& temporaryFile, SampleFormat samples) :
    destination (target),
    partial (temporaryFile),
    sampleFormat (samples),
    cleanupSlot (interruptCleanup::add (temporaryFile)),
    sink (std::make_unique<Sink>())
{
}

OutputFile::~OutputFile()
{
    sink.reset();
    partial.deleteFile();
    interruptCleanup::remove (cleanupSlot);
}

std::variant<std::unique_ptr<OutputFile>, juce::String>
OutputFile::create (const juce::File& destination, int sampleRate, int numChannels, SampleFormat samples, juce::int64 numFrames)
{
    const auto format = AudioFileFormats::forExtension (destination.getFileExtension());

    if (! format.has_value())
        return AudioFileFormats::unknownFormat (destination);

    const auto code = AudioFileFormats::formatCode (*format, samples, numChannels, sampleRate);

    if (! code.has_value())
        return juce::String (format->name) + " cannot hold " + samples.describe() + " samples at " + juce::String (sampleRate) +
               " Hz";

    // AIFF keeps the data size in a signed 32-bit field, WAV in an unsigned one: beyond it, WAV
    // is written as RF64, which turns back into WAV if the file ends up small after all. (Only
    // then does it carry a peak chunk, which holds the time of writing.)
    const auto bytes = (double) numFrames * numChannels * (samples.bits / 8);
    const auto type = *code & SF_FORMAT_TYPEMASK;
    const auto headroom = 1 << 20;

    if (type == SF_FORMAT_AIFF && bytes > std::numeric_limits<int>::max() - headroom)
        return destination.getFileName() + " would hold " + juce::String ((juce::int64) (bytes / (1 << 20))) +
               " MiB of samples, more than AIFF can (2 GiB); write .wav, .flac, .caf or .w64";

    const auto asRf64 = type == SF_FORMAT_WAV && bytes > std::numeric_limits<juce::uint32>::max() - headroom;

    const auto name =
        destination.getFileName() + ".quorby-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
    std::unique_ptr<OutputFile> output (new OutputFile (destination, destination.getSiblingFile (name + ".tmp"), samples));
    SF_INFO info {};
    info.format = asRf64 ? (*code & ~SF_FORMAT_TYPEMASK) | SF_FORMAT_RF64 : *code;
    info.channels = numChannels;
    info.samplerate = sampleRate;
    auto& file = output->sink->file;
    file = sf_open (output->partial.getFullPathName().toRawUTF8(), SFM_WRITE, &info);

    if (file == nullptr)
        return "cannot write " + output->partial.getFullPathName() + " (" + juce::String (sf_strerror (nullptr)).trim() + ")";

    // The peak chunk holds the time of writing: renders of the same input would differ. AIFF
    // keeps it: without it, libsndfile's AIFF writer counts leftover header bytes as samples
    // when the audio is shorter than the chunk (24 bytes).
    if (type != SF_FORMAT_AIFF)
        sf_command (file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    sf_command (file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    return output;
}

bool OutputFile::write (const juce::AudioBuffer<float>& audio, int frames)
{
    const auto channels = audio.getNumChannels();
    const auto count = (size_t) (frames * channels);

    if (sampleFormat.isFloat)
    {
        interleaved.resize (count);

        for (int channel = 0; channel < channels; ++channel)
            for (int frame = 0; frame < frames; ++frame)
                interleaved[(size_t) (frame * channels + channel)] = audio.getReadPointer (channel)[frame];

        return sf_writef_float (sink->file, interleaved.data(), frames) == frames;
    }

    // Integers are rounded here, at full scale 2^(bits-1) and clipped to the range, so that
    // samples read from a file of this depth are written back unchanged. libsndfile narrows
    // 32-bit integers by dropping low bits, which this leaves at zero. NaN (a failed render,
    // never committed) becomes silence rather than undefined behaviour.
    integers.resize (count);
    const auto scale = std::ldexp (1.0, sampleFormat.bits - 1);
    const auto step = juce::int64 (1) << (32 - sampleFormat.bits);

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* samples = audio.getReadPointer (channel);

        for (int frame = 0; frame < frames; ++frame)
        {
            const auto value = std::isnan (samples[frame]) ? 0.0 : std::round ((double) samples[frame] * scale);
            integers[(size_t) (frame * channels + channel)] =
                (int) ((juce::int64) juce::jlimit (-scale, scale - 1.0, value) * step);
        }
    }

    return sf_writef_int (sink->file, integers.data(), frames) == frames;
}

juce::String OutputFile::commit()
{
    if (sink->close() != 0)
        return "cannot write " + destination.getFullPathName();

    if (! partial.moveFileTo (destination))
        return "cannot write " + destination.getFullPathName();

    return {};
}
