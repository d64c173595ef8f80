#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// The fuzz targets' check that a processor still plays: a full-scale chord in stereo blocks,
// processed twice so that a change of curve or factor has passed, must come out finite.
inline bool processesFinitely (juce::AudioProcessor& processor, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int round = 0; round < 2; ++round)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, std::sin (0.05f * (float) (i * (c + 1))) * 0.9f);

        processor.processBlock (buffer, midi);
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}
