/*
 * Pulls audio from the input a chunk at a time, lets the plug-in overwrite it block by block and
 * hands the result to the output, feeding the meters before and after.
 */
#include "StreamingRender.h"

StreamingRender::StreamingRender (juce::AudioProcessor& pluginToRun, int hostBlockSize) :
    plugin (pluginToRun),
    blockSize (hostBlockSize)
{
}

juce::String
StreamingRender::run (InputFile& input, OutputFile& output, RenderMeters& meters, std::atomic<juce::int64>& framesDone)
{
    const auto numChannels = input.numChannels();
    // The most whole blocks that fit in chunkSamples, but at least one: a block size of 1000 gives
    // 16000, and 20000 gives 20000. With a whole multiple, a full chunk never ends in a short
    // block.
    const auto chunkLength = blockSize * juce::jmax (1, chunkSamples / blockSize);
    juce::AudioBuffer<float> chunk (numChannels, chunkLength);
    juce::MidiBuffer midi;

    while (const auto length = input.read (chunk))
    {
        // The input has to be measured here, because the plug-in overwrites the chunk below.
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

        if (! output.write (chunk, length))
            return "writing the output for " + input.name() + " failed (is the disk full?)";

        // Counted only after the write succeeded, so a chunk that failed is not reported as done.
        framesDone += length;
    }

    return {};
}
