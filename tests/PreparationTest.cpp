/*
 * Checks the state that prepareToPlay leaves behind: the low-pass coefficients, the filters'
 * memories, the smoothers and the reported latency. The tests read the processor's own members,
 * always after preparing it. Smoothers start at fixed values and receive their targets while a
 * block is processed, so a test that wants a moving value must run a block first.
 */
#include "support/ProcessorFixture.h"

#include <cmath>

using namespace quorby::test;

TEST (Preparation, LowPassCoefficientsFollowTheClosedFormAtTheHostRate)
{
    for (const auto rate : { 22050.0, 32000.0, 39999.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        TarnhollowAudioProcessor processor;
        processor.prepareToPlay (rate, 128);

        // The corner is 18 kHz, capped at 0.45 of the rate so that it stays below Nyquist. The cap
        // ends at 40 kHz, which is why 39999 is among the rates: it gives 17999.55. At 22050 the
        // corner is 9922.5.
        const auto corner = std::min (0.45 * rate, 18000.0);
        const auto n = 1.0 / std::tan (juce::MathConstants<double>::pi * corner / rate);
        const auto c = 1.0 / (1.0 + std::sqrt (2.0) * n + n * n);
        // A second-order Butterworth low-pass by the bilinear transform, in the order b0, b1, b2,
        // a1, a2. All are divided by a0, which is therefore not stored, leaving five.
        const double expected[] = { c, 2.0 * c, c, 2.0 * c * (1.0 - n * n), c * (1.0 - std::sqrt (2.0) * n + n * n) };

        const auto& coefficients = processor.lowPassFilter.state->coefficients;
        ASSERT_EQ (coefficients.size(), 5) << rate;

        // The tolerance is absolute up to a magnitude of 1 and relative above it.
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (coefficients[i], expected[i], 2.0e-5 * std::max (1.0, std::abs (expected[i])))
                << rate << " coefficient " << i;
    }
}

TEST (Preparation, TwoPreparationsLeaveTwoChannelFiltersSharingTheCoefficients)
{
    TarnhollowAudioProcessor processor;
    processor.prepareToPlay (44100.0, 64);
    // The second call changes both rate and block size, so anything kept from the 44.1 kHz design
    // would show in the impulse response.
    processor.prepareToPlay (96000.0, 32);

    juce::AudioBuffer<float> buffer (2, 32);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    juce::dsp::AudioBlock<float> block (buffer);
    processor.lowPassFilter.process (juce::dsp::ProcessContextReplacing<float> (block));

    // Both channels run the same 96 kHz design from a cleared state.
    const auto& k = processor.lowPassFilter.state->coefficients;
    // The first two outputs for a unit impulse are b0 and b1 - a1 x b0; they hold only if the
    // memories were zero.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), k[0]);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 1), k[1] - k[3] * k[0]);

    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;
}

TEST (Preparation, SmoothedValuesRestartAtFixedValuesWithHalfSecondRamps)
{
    TarnhollowAudioProcessor processor;
    // Set before preparing to show that the start value is not taken from the parameter: the
    // smoother still begins at 1.
    setPlain (processor, "saturator", 12.0f);
    processor.prepareToPlay (48000.0, 512);

    EXPECT_EQ (processor.saturatorSmoothed.getCurrentValue(), 1.0f);
    EXPECT_EQ (processor.dryWetSmoothed.getCurrentValue(), 0.5f);
    EXPECT_EQ (processor.outputSmoothed.getCurrentValue(), 0.4f);

    for (auto* smoothed : { &processor.dryWetSmoothed, &processor.outputSmoothed })
    {
        EXPECT_FALSE (smoothed->isSmoothing());
        smoothed->setTargetValue (0.1f);
        // Half a second at 48 kHz is 24000 steps: after 23999 the ramp is still running, and one
        // more ends it.
        smoothed->skip (23999);
        EXPECT_TRUE (smoothed->isSmoothing());
        smoothed->skip (1);
        EXPECT_FALSE (smoothed->isSmoothing());
    }
}

TEST (Preparation, HostLatencyStaysZeroAtEveryFactorAndRate)
{
    for (const auto rate : { 44100.0, 96000.0 })
        for (int index = 0; index < 4; ++index)
        {
            TarnhollowAudioProcessor processor;
            setPlain (processor, "oversampling", (float) index);
            processor.prepareToPlay (rate, 256);

            // The latency is read after a block, so a value set while processing would be caught
            // as well.
            juce::AudioBuffer<float> buffer (2, 256);
            buffer.clear();
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);

            EXPECT_EQ (processor.getLatencySamples(), 0);
        }
}

TEST (Preparation, NextSmoothedValueStepsTheChosenValueOnce)
{
    using Smoothed = TarnhollowAudioProcessor::Smoothed;
    TarnhollowAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);

    // No target has been set yet, so each call returns the start value unchanged.
    EXPECT_EQ (processor.nextSmoothedValue (Smoothed::saturator), 1.0f);
    EXPECT_EQ (processor.nextSmoothedValue (Smoothed::output), 0.4f);
    EXPECT_EQ (processor.nextSmoothedValue (Smoothed::dryWet), 0.5f);

    // After a block has set new targets, each call moves its value one step of the ramp.
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    const auto first = processor.nextSmoothedValue (Smoothed::saturator);
    EXPECT_GT (first, 1.0f);
    EXPECT_GT (processor.nextSmoothedValue (Smoothed::saturator), first);
    // The default mix equals the start value, 0.5, so this smoother has nowhere to move, while the
    // drive climbs from 1 towards its default of 3.
    EXPECT_EQ (processor.dryWetSmoothed.getCurrentValue(), 0.5f);
}
