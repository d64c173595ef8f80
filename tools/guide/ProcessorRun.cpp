/*
 * Feeds a mono signal through the plug-in's processor block by block and collects the first output
 * channel. The three public process calls share run(), differing in whether a setting changes on
 * the way and which block call is used. The processor lives as long as the object, so settings and
 * internal state carry over from one call to the next.
 */
#include "ProcessorRun.h"

#include "TestSignals.h"

ProcessorRun::ProcessorRun() = default;

void ProcessorRun::set (const juce::String& id, float plainValue)
{
    // The host-facing call takes a value normalised to 0..1, hence the conversion. The id must
    // name an existing parameter, as the pointer is used unchecked.
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

std::vector<float> ProcessorRun::process (const std::vector<float>& input)
{
    // Block indices start at 0, so -1 matches none and no setting is changed.
    return run (input, -1, {}, 0.0f, false);
}

std::vector<float>
ProcessorRun::processWithChange (const std::vector<float>& input, int changeBlock, const juce::String& id, float value)
{
    return run (input, changeBlock, id, value, false);
}

std::vector<float> ProcessorRun::processBypassedByHost (const std::vector<float>& input)
{
    return run (input, -1, {}, 0.0f, true);
}

std::vector<float>
ProcessorRun::run (const std::vector<float>& input, int changeBlock, const juce::String& id, float value, bool bypassed)
{
    if (! prepared)
        processor.prepareToPlay (testSignals::sampleRate, testSignals::blockSize);

    prepared = true;
    std::vector<float> output (input.size());
    juce::AudioBuffer<float> block (2, testSignals::blockSize);
    juce::MidiBuffer midi;
    const auto length = (int) input.size();

    for (int start = 0, index = 0; start < length; start += testSignals::blockSize, ++index)
    {
        if (index == changeBlock)
            set (id, value);

        // The last block may be short: 1000 samples run as 512 and then 488.
        const auto count = juce::jmin (testSignals::blockSize, length - start);
        // The view refers to the memory of `block` and copies nothing; it gives the processor a
        // buffer of exactly `count` samples.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, 0, count);

        for (int c = 0; c < 2; ++c)
            view.copyFrom (c, 0, input.data() + start, count);

        if (bypassed)
            processor.processBlockBypassed (view, midi);
        else
            processor.processBlock (view, midi);

        std::copy_n (view.getReadPointer (0), count, output.begin() + start);
    }

    return output;
}
