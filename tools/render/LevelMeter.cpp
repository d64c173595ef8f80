/*
 * Accumulates peak, sum of squares and sample counts over successive blocks, all channels
 * together, and works out the RMS only when asked.
 */
#include "LevelMeter.h"

void LevelMeter::add (const juce::AudioBuffer<float>& audio, int numSamples)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const auto* samples = audio.getReadPointer (c);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto sample = (double) samples[i];

            if (! std::isfinite (sample))
            {
                ++nonFiniteCount;
                continue;
            }

            peakLevel = juce::jmax (peakLevel, std::abs (sample));
            sumOfSquares += sample * sample;
        }
    }

    // Non-finite samples are included here, so rms takes them off again; with no finite samples it
    // gives 0.
    count += (juce::int64) audio.getNumChannels() * numSamples;
}

double LevelMeter::rms() const
{
    const auto finite = count - nonFiniteCount;
    return finite > 0 ? std::sqrt (sumOfSquares / (double) finite) : 0.0;
}
