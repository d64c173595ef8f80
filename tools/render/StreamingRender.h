#pragma once

#include "InputFile.h"
#include "LevelMeter.h"
#include "OutputFile.h"
#include "SpectrumAverager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

// What a render measures on its way through: levels of input and output, and, if asked for,
// the averaged spectrum of each one's first channel.
struct RenderMeters
{
    LevelMeter input, output;
    std::unique_ptr<SpectrumAverager> inputSpectrum, outputSpectrum;
};

// Reads a file, runs it through a prepared plug-in in host-sized blocks and writes the result,
// one chunk at a time, so memory stays the same whatever the file's length. The plug-in sees
// exactly the blocks a whole-file render would give it. A file whose audio ends early renders
// as far as it goes (the input says so afterwards).
class StreamingRender final
{
public:
    // Blocks are read and written in chunks of at least this many samples.
    static constexpr int chunkSamples = 16384;

    StreamingRender (juce::AudioProcessor& plugin, int blockSize);

    // Empty on success, otherwise the reason; `framesDone` counts progress for other threads.
    juce::String run (InputFile& input, OutputFile& output, RenderMeters& meters, std::atomic<juce::int64>& framesDone);

private:
    juce::AudioProcessor& plugin;
    const int blockSize;
};
