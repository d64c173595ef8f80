#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The component state as the framework's VST3 wrapper frames it, and as hosts store it in
// sessions and preset files:
//
//   the plug-in's own block   a zero word   the private section   its size   "JUCEPrivateData"
//
// The private section is a binary value tree (the host's bypass); the word and the size are
// 64-bit little-endian. A chunk without the identifier at its end is the plug-in's block alone.
class ComponentChunk final
{
public:
    static constexpr const char* privateDataIdentifier = "JUCEPrivateData";

    // A chunk split as the wrapper splits it when a host restores it.
    struct Parts
    {
        juce::MemoryBlock own;                        // what the plug-in is handed
        std::optional<juce::MemoryBlock> privateData; // the section, if the chunk has one that fits
        bool hasTrailer = false;                      // a size and the identifier end the chunk
        juce::uint64 word = 0;                        // the word before the section, if it fits
    };

    static Parts split (const juce::MemoryBlock& chunk);

    // Why the framing of a chunk is not as the wrapper writes it ("the private data's size does
    // not fit in it"), or empty when it is intact. Says nothing of the plug-in's own block.
    static juce::String damage (const juce::MemoryBlock& chunk);

    ComponentChunk() = delete;
};
