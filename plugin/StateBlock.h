#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The saved state: the parameter tree in the framework's binary-XML block, and the rules that
// make restoring any bytes at all safe. A block that is unusable changes nothing; a usable one
// replaces the tree, with every parameter it lacks, or whose value is not a number, keeping the
// value it has.
class StateBlock final
{
public:
    static void write (juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& destination);
    static void restore (juce::AudioProcessorValueTreeState& state, const void* data, int sizeInBytes);

    // The document of a block as a tree, by the framework's binary-XML rules, or an invalid tree.
    // Safe for any bytes, which the framework's own reader is not: see BoundedXmlReader.
    static juce::ValueTree read (const void* data, int sizeInBytes);

    StateBlock() = delete;
};
