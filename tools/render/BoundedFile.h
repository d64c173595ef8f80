#pragma once

#include <juce_core/juce_core.h>

#include <variant>

// A whole file of outside input (a state, a preset), read up to a limit, so that a huge file or
// an endless one (a device, a pipe) is refused before it fills memory.
namespace boundedFile
{
// Larger than any state or preset this plug-in writes (a few KB) by far.
constexpr size_t stateLimit = 16 << 20;

// The bytes, or a one-line reason: it cannot be read, or it holds more than `limit` bytes.
std::variant<juce::MemoryBlock, juce::String> read (const juce::File& file, size_t limit);
} // namespace boundedFile
