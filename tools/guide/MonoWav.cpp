/*
 * Stores one channel of samples as a float WAV file and loads the first channel of an audio file
 * back. Failure is told by the return value: false from write(), an empty optional from read().
 */
#include "MonoWav.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace monoWav
{
bool write (const juce::File& file, const std::vector<float>& samples, double sampleRate)
{
    // An output stream on an existing file would append to it, so the old one goes first.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    // 32 bits per sample are written as floats: the analysis sees exactly what was rendered.
    juce::WavAudioFormat format;
    const std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, 1, 32, {}, 0));

    if (writer == nullptr)
        return false;

    // Released after the null check, so that the stream is still freed here when no writer was
    // made.
    stream.release(); // the writer owns it now

    const float* channels[] = { samples.data() };
    return writer->writeFromFloatArrays (channels, 1, (int) samples.size());
}

std::optional<std::vector<float>> read (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // The cap of 2^26 frames, about 23 minutes at 48 kHz, also keeps the length within the int
    // casts below.
    if (reader == nullptr || reader->lengthInSamples > (1 << 26))
        return std::nullopt;

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    const auto* first = buffer.getReadPointer (0);
    return std::vector<float> (first, first + buffer.getNumSamples());
}
} // namespace monoWav
