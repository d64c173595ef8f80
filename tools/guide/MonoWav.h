#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The guide's signals on disk: 32-bit float WAV files, of which only the first channel is read.
namespace monoWav
{
bool write (const juce::File& file, const std::vector<float>& samples, double sampleRate);

std::optional<std::vector<float>> read (const juce::File& file);
} // namespace monoWav
