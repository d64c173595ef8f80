#pragma once

#include "PluginProcessor.h"

#include <vector>

// The plug-in's processor run in-process as the renderer runs the bundle: stereo with the same
// signal on both channels, in host blocks of 512 samples at 48 kHz, prepared once. Used where a
// setting must change during a run, and by the tests that pin the guide's figures.
class ProcessorRun final
{
public:
    ProcessorRun();

    // A plain value, as a host sets it: a choice by its index, a switch by 0 or 1.
    void set (const juce::String& id, float plainValue);

    // The first channel of the output.
    std::vector<float> process (const std::vector<float>& input);

    // As process(), with one setting changed at the start of a given block.
    std::vector<float> processWithChange (const std::vector<float>& input, int changeBlock, const juce::String& id, float value);

    // As process(), but through the call a host makes while its own bypass is on.
    std::vector<float> processBypassedByHost (const std::vector<float>& input);

    int reportedLatency() const { return processor.getLatencySamples(); }

private:
    std::vector<float> run (const std::vector<float>& input, int changeBlock, const juce::String& id, float value, bool bypassed);

    TarnhollowAudioProcessor processor;
    bool prepared = false;
};
