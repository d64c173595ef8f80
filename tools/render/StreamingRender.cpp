#include "StreamingRender.h"

StreamingRender::StreamingRender (juce::AudioPluginInstance& pluginToRun, int hostBlockSize) :
    plugin (pluginToRun),
    blockSize (hostBlockSize)
{
}

juce::String StreamingRender::run (const InputFile& input,
                                   juce::AudioFormatWriter& writer,
                                   RenderMeters& meters,
                                   std::atomic<juce::int64>& framesDone)
{
    auto& reader = input.reader();
    const auto numChannels = (int) reader.numChannels;
    const auto chunkLength = blockSize * juce::jmax (1, chunkSamples / blockSize);
    juce::AudioBuffer<float> chunk (numChannels, chunkLength);
    juce::MidiBuffer midi;

    for (juce::int64 position = 0; position < reader.lengthInSamples; position += chunkLength)
    {
        const auto length = (int) juce::jmin ((juce::int64) chunkLength, reader.lengthInSamples - position);

        if (! reader.read (&chunk, 0, length, position, true, true) || input.endedEarly())
            return input.file().getFileName() + " is truncated: its audio ends before the " +
                   juce::String (reader.lengthInSamples) + " samples its header announces";

        meters.input.add (chunk, length);

        if (meters.inputSpectrum != nullptr)
            meters.inputSpectrum->push (chunk.getReadPointer (0), length);

        for (int start = 0; start < length; start += blockSize)
        {
            // A view of the chunk, so the plug-in processes in place without a copy.
            juce::AudioBuffer<float> block (
                chunk.getArrayOfWritePointers(), numChannels, start, juce::jmin (blockSize, length - start));
            plugin.processBlock (block, midi);
        }

        meters.output.add (chunk, length);

        if (meters.outputSpectrum != nullptr)
            meters.outputSpectrum->push (chunk.getReadPointer (0), length);

        if (! writer.writeFromAudioSampleBuffer (chunk, 0, length))
            return "writing the output for " + input.file().getFileName() + " failed (is the disk full?)";

        framesDone += length;
    }

    return {};
}
