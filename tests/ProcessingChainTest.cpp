/*
 * Sends audio through the whole processor and compares the result, mostly bit for bit, with a
 * calculated answer or with a second instance fed alongside. One long signal is cut into
 * consecutive blocks, because filters, smoothers and the remembered curve and factor carry over
 * from block to block. A block in which the curve or factor has changed holds only the dry signal
 * times (1 - mix), and the first block of a new instance follows the same rule. Most tests
 * therefore run at least one block before they judge the wet sound.
 */
#include "support/ProcessorFixture.h"
#include "support/SignalHelpers.h"

#include <limits>

using namespace quorby::test;

namespace
{
constexpr int blockSize = 256;

// A processor prepared at 48 kHz that processes copies of the blocks it is given.
struct Rig
{
    // A mono layout has to be set before prepareToPlay, which prepares for the channels the
    // processor has at that time. The layout check is a non-fatal one because GoogleTest's fatal
    // checks cannot be used in a constructor.
    explicit Rig (int preparedBlock = blockSize, int numChannels = 2, double rate = 48000.0)
    {
        if (numChannels == 1)
        {
            const auto mono = juce::AudioChannelSet::mono();
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (mono);
            layout.outputBuses.add (mono);
            EXPECT_TRUE (processor.setBusesLayout (layout));
        }

        processor.prepareToPlay (rate, preparedBlock);
    }

    // Works on a copy, so the caller can still compare the result with the input. The processor
    // keeps its state between calls: blocks of one signal must be passed in order.
    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> buffer (input);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        return buffer;
    }

    // Processes `input` cut into consecutive blocks of `length` and returns the joined output.
    juce::AudioBuffer<float> processInBlocks (const juce::AudioBuffer<float>& input, int length)
    {
        juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());

        // The last block is cut to what remains: 1536 samples in blocks of 529 give 529, 529 and
        // 478.
        for (int start = 0; start < input.getNumSamples(); start += length)
        {
            const auto part = process (slice (input, start, juce::jmin (length, input.getNumSamples() - start)));

            for (int c = 0; c < input.getNumChannels(); ++c)
                output.copyFrom (c, start, part, c, 0, part.getNumSamples());
        }

        return output;
    }

    TarnhollowAudioProcessor processor;
};

// A single float multiplication per sample, so the result can be compared bit for bit with what
// the processor computes.
juce::AudioBuffer<float> scaled (const juce::AudioBuffer<float>& input, float gain)
{
    juce::AudioBuffer<float> result (input.getNumChannels(), input.getNumSamples());

    for (int c = 0; c < input.getNumChannels(); ++c)
        juce::FloatVectorOperations::multiply (result.getWritePointer (c), input.getReadPointer (c), gain, input.getNumSamples());

    return result;
}

// Index of the largest magnitude, whatever its sign. The strict comparison keeps the earliest of
// equal peaks, and a silent channel gives 0.
int peakIndex (const juce::AudioBuffer<float>& buffer, int channel)
{
    int best = 0;

    for (int i = 1; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, best)))
            best = i;

    return best;
}
} // namespace

TEST (ProcessingChain, FirstBlockOfAFreshInstanceIsHalfTheInput)
{
    // The default mix is 0.5, so the rule for the first block leaves 1 - 0.5 of the input, whether
    // or not the processor was prepared.
    for (const auto prepared : { true, false })
    {
        TarnhollowAudioProcessor fresh;

        if (prepared)
            fresh.prepareToPlay (48000.0, blockSize);

        const auto input = makeSignal (2, blockSize);
        juce::AudioBuffer<float> buffer (input);
        juce::MidiBuffer midi;
        fresh.processBlock (buffer, midi);

        EXPECT_TRUE (identical (buffer, scaled (input, 0.5f))) << prepared;
        // The block also records the factor it ran with, index 1 for the default 2x, so the next
        // block does not count as a change.
        EXPECT_EQ (fresh.lastOversamplingIndex, 1);
    }
}

TEST (ProcessingChain, UnpreparedProcessorPassesTheInputThroughTheMix)
{
    TarnhollowAudioProcessor unprepared;
    const auto input = makeSignal (2, blockSize);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> first (input), second (input);
    unprepared.processBlock (first, midi);
    unprepared.processBlock (second, midi);

    // The first block is only half the input, by the change rule, so the second is the one
    // compared.
    EXPECT_TRUE (identical (second, input));
}

TEST (ProcessingChain, BypassIsBitIdenticalAndTouchesNoState)
{
    Rig rig;
    const auto input = makeSignal (2, blockSize * 4);
    // Two blocks first, so that the members hold values from real processing when they are
    // recorded.
    rig.process (slice (input, 0, blockSize));
    rig.process (slice (input, blockSize, blockSize));

    auto& p = rig.processor;
    // Gathers the remembered curve and factor, the current values and the smoothers' targets, so
    // that one comparison covers them all.
    const auto members = [&p]
    {
        return std::tuple { p.oversamplingIndex,
                            p.currentSaturationType,
                            p.lastOversamplingIndex,
                            p.lastSaturationType,
                            p.dryWetValue,
                            p.outputValue,
                            p.saturatorValue,
                            p.saturatorSmoothed.getTargetValue(),
                            p.dryWetSmoothed.getTargetValue(),
                            p.outputSmoothed.getTargetValue() };
    };
    const auto before = members();

    // Everything a normal block would pick up is changed along with bypass. Had the bypassed block
    // read any of it, the members would no longer match.
    setPlain (p, "saturator", 20.0f);
    setPlain (p, "drywet", 0.9f);
    setPlain (p, "saturationType", 3.0f);
    setPlain (p, "oversampling", 3.0f);
    setPlain (p, "bypass", 1.0f);

    const auto block = slice (input, 2 * blockSize, blockSize);
    EXPECT_TRUE (identical (rig.process (block), block));
    EXPECT_EQ (members(), before);
}

TEST (ProcessingChain, DryWetZeroIsTheInputAndTheMixIsLinear)
{
    // Three instances that differ in their mix alone, fed the same blocks, so their wet signals
    // are the same and the mixed output can be predicted from the other two.
    Rig dry, wet, mixed;
    setPlain (dry.processor, "drywet", 0.0f);
    setPlain (wet.processor, "drywet", 1.0f);
    setPlain (mixed.processor, "drywet", 0.3f);

    for (auto* rig : { &dry, &wet, &mixed })
        setPlain (rig->processor, "saturator", 8.0f);

    const auto input = makeSignal (2, blockSize * 4, 5);

    for (int b = 0; b < 4; ++b)
    {
        const auto block = slice (input, b * blockSize, blockSize);
        const auto dryOut = dry.process (block);
        const auto wetOut = wet.process (block);
        const auto mixedOut = mixed.process (block);

        // Holds for the first block too: at a mix of 0 the change rule multiplies the input by 1.
        EXPECT_TRUE (identical (dryOut, block)) << b;

        if (b == 0)
        {
            // The first block follows the change rule: dry x (1 - m), so silence at m = 1.
            EXPECT_EQ (wetOut.getMagnitude (0, blockSize), 0.0f);
            continue;
        }

        // Without a wet signal worth measuring, the comparison below would prove little.
        EXPECT_GT (wetOut.getMagnitude (0, blockSize), 0.01f);

        // Holds from the second block on, so the mix is applied at its full value at once: a
        // half-second ramp from 0.5 would still be far from 0.3 here. The tolerance covers float
        // rounding.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_NEAR (mixedOut.getSample (c, i), wetOut.getSample (c, i) * 0.3f + block.getSample (c, i) * 0.7f, 2.0e-6f)
                    << "block " << b << " channel " << c << " sample " << i;
    }
}

TEST (ProcessingChain, AChangeOfCurveOrFactorGivesExactlyOneDryBlockOnEveryChannel)
{
    struct Change
    {
        const char* id;
        float value;
    };

    // Every change moves away from a default, curve 0 or factor index 1, and so is a real one; the
    // factor is tried both upwards and downwards.
    for (const auto change :
         { Change { "saturationType", 2.0f }, Change { "oversampling", 3.0f }, Change { "oversampling", 0.0f } })
        for (const auto mix : { 0.5f, 0.3f, 1.0f })
        {
            Rig rig;
            setPlain (rig.processor, "drywet", mix);
            const auto input = makeSignal (2, blockSize * 4, 11);

            // The first block is itself a dry one; the second gets past it, so that the next dry
            // block can only come from the change.
            rig.process (slice (input, 0, blockSize));
            rig.process (slice (input, blockSize, blockSize));
            setPlain (rig.processor, change.id, change.value);

            const auto changedBlock = slice (input, 2 * blockSize, blockSize);
            const auto nextBlock = slice (input, 3 * blockSize, blockSize);
            // Uses the stored mix rather than the number set above: snapping to the parameter's
            // interval may alter the last bits, and the comparison is exact.
            const auto expected = scaled (changedBlock, 1.0f - rig.processor.parameters.getRawParameterValue ("drywet")->load());

            EXPECT_TRUE (identical (rig.process (changedBlock), expected)) << change.id << " m=" << mix;
            // The block after must contain wet signal again, so the dry block happens once and not
            // twice.
            EXPECT_FALSE (identical (rig.process (nextBlock), scaled (nextBlock, 1.0f - mix))) << change.id << " m=" << mix;
        }
}

TEST (ProcessingChain, WetPathIsLateByTheOversamplersLatencyWhileTheHostIsToldZero)
{
    for (int index = 0; index < 4; ++index)
    {
        Rig rig (512);
        setPlain (rig.processor, "oversampling", (float) index);
        setPlain (rig.processor, "drywet", 1.0f);
        // The lowest drive and a small impulse keep the curve close to linear, so the peak shows
        // the delay and not the distortion.
        setPlain (rig.processor, "saturator", 1.0f);

        juce::AudioBuffer<float> silence (2, 512), impulse (2, 512);
        silence.clear();
        impulse.clear();
        // Placed at sample 100 so that anything arriving early would be visible. Only the left
        // channel carries it.
        impulse.setSample (0, 100, 0.05f);

        // Uses up the first block, which at full wet would be silent and would swallow the
        // impulse.
        rig.process (silence);
        const auto out = rig.process (impulse);
        const auto latency = (int) rig.processor.oversamplers[(size_t) index].getLatencyInSamples();

        std::cout << "oversampling index " << index << ": wet peak at +" << peakIndex (out, 0) - 100
                  << " samples, oversampler latency " << latency << "\n";

        EXPECT_EQ (rig.processor.getLatencySamples(), 0);

        // The low-pass alone moves the peak by at most one sample.
        const auto delay = peakIndex (out, 0) - 100;
        // At 1x, with no oversampler latency, this allows a peak 0 or 1 samples late.
        EXPECT_GE (delay, latency) << index;
        EXPECT_LE (delay, latency + 1) << index;

        if (index == 0)
        {
            EXPECT_EQ (latency, 0);
            // At 1x nothing may sound before the impulse, and the output must respond on the very
            // same sample.
            EXPECT_EQ (out.getMagnitude (0, 0, 100), 0.0f);
            EXPECT_NE (out.getSample (0, 100), 0.0f);
        }
    }
}

TEST (ProcessingChain, MonoProcessesLikeTheLeftChannelOfStereo)
{
    Rig mono (blockSize, 1), stereo (blockSize, 2);

    for (auto* rig : { &mono, &stereo })
    {
        // Settings away from the defaults, so that the curve, the 4x oversampler and a moving
        // drive are all compared.
        setPlain (rig->processor, "saturationType", 4.0f);
        setPlain (rig->processor, "oversampling", 2.0f);
        setPlain (rig->processor, "saturator", 6.0f);
    }

    const auto input = makeSignal (2, blockSize * 4, 3);

    for (int b = 0; b < 4; ++b)
    {
        const auto block = slice (input, b * blockSize, blockSize);
        juce::AudioBuffer<float> left (1, blockSize);
        left.copyFrom (0, 0, block, 0, 0, blockSize);

        const auto monoOut = mono.process (left);
        const auto stereoOut = stereo.process (block);

        ASSERT_EQ (monoOut.getNumChannels(), 1);
        // Compares the bytes, which is stricter than comparing values: it would tell 0 from -0.
        EXPECT_EQ (std::memcmp (monoOut.getReadPointer (0), stereoOut.getReadPointer (0), sizeof (float) * blockSize), 0) << b;
    }
}

TEST (ProcessingChain, ProcessingResumesAfterBypassWithTheMemoriesItHad)
{
    Rig bypassed, straight;
    const auto input = makeSignal (2, blockSize * 5, 8);

    for (int b = 0; b < 3; ++b)
    {
        bypassed.process (slice (input, b * blockSize, blockSize));
        straight.process (slice (input, b * blockSize, blockSize));
    }

    // Only this instance is given the fourth block, and it is bypassed. The other never sees that
    // block, so equal output afterwards means that bypass froze filters and smoothers alike.
    setPlain (bypassed.processor, "bypass", 1.0f);
    bypassed.process (slice (input, 3 * blockSize, blockSize));
    // Leaving bypass must not count as a change of curve or factor, or the next block would come
    // out dry.
    setPlain (bypassed.processor, "bypass", 0.0f);

    const auto last = slice (input, 4 * blockSize, blockSize);
    EXPECT_TRUE (identical (bypassed.process (last), straight.process (last)));
}

TEST (ProcessingChain, ReleaseResourcesLeavesProcessingAsItWas)
{
    Rig released, kept;
    const auto input = makeSignal (2, blockSize * 3, 4);
    released.process (slice (input, 0, blockSize));
    kept.process (slice (input, 0, blockSize));

    // Called between blocks with no prepareToPlay after it: the processor must go on from the
    // memories it had, as the untouched instance does.
    released.processor.releaseResources();

    for (int b = 1; b < 3; ++b)
    {
        const auto block = slice (input, b * blockSize, blockSize);
        EXPECT_TRUE (identical (released.process (block), kept.process (block))) << b;
    }
}

TEST (ProcessingChain, BlocksLongerThanPreparedMatchShorterBlocks)
{
    for (int index = 0; index < 4; ++index)
    {
        // Both are prepared for 256 samples, but the first will be given more than that in every
        // block.
        Rig longBlocks (blockSize), shortBlocks (blockSize);

        for (auto* rig : { &longBlocks, &shortBlocks })
            setPlain (rig->processor, "oversampling", (float) index);

        // The first block follows the change rule, which is per host block; start both silent.
        juce::AudioBuffer<float> silence (2, 2 * blockSize);
        silence.clear();
        // Both take in 512 silent samples, the one in a single block and the other in two, so they
        // reach the signal at the same position.
        longBlocks.process (silence);
        shortBlocks.processInBlocks (silence, blockSize);

        // The long run arrives as 529, 529 and 478 samples. The odd length puts the joins at
        // places that do not line up with the prepared size.
        const auto input = makeSignal (2, 6 * blockSize, 21);
        EXPECT_TRUE (
            identical (longBlocks.processInBlocks (input, 2 * blockSize + 17), shortBlocks.processInBlocks (input, blockSize)))
            << "index " << index;
    }
}

TEST (ProcessingChain, EmptyBuffersPassThroughUnharmed)
{
    Rig rig;
    // Two kinds of empty: channels without samples, and a length without channels.
    juce::AudioBuffer<float> noSamples (2, 0), noChannels (0, blockSize);
    juce::MidiBuffer midi;

    rig.processor.processBlock (noSamples, midi);
    rig.processor.processBlock (noChannels, midi);

    const auto input = makeSignal (2, blockSize);
    // Two blocks, so that the one checked is wet whether or not the empty buffers used up the dry
    // first block.
    rig.process (input);
    EXPECT_TRUE (allFinite (rig.process (input)));
}

TEST (ProcessingChain, NonFiniteInputDoesNotSilenceThePluginForGood)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    // Covers every pairing of the six curves and four factors, since each curve and each
    // oversampler could hold on to a bad value differently.
    for (int type = 0; type < 6; ++type)
        for (int index = 0; index < 4; ++index)
            for (const auto bad : { nan, inf, -inf })
            {
                Rig rig;
                setPlain (rig.processor, "saturationType", (float) type);
                setPlain (rig.processor, "oversampling", (float) index);
                const auto input = makeSignal (2, blockSize * 5, 2);
                rig.process (slice (input, 0, blockSize));

                auto poisoned = slice (input, blockSize, blockSize);
                // One bad sample is enough: in a recursive filter a NaN feeds back into every
                // later output unless the memory is cleared.
                poisoned.setSample (0, 10, bad);
                rig.process (poisoned);
                // This block may still be affected and is not checked; the one after it must be
                // finite.
                rig.process (slice (input, 2 * blockSize, blockSize));

                const auto recovered = rig.process (slice (input, 3 * blockSize, blockSize));
                EXPECT_TRUE (allFinite (recovered)) << "curve " << type << " index " << index << " sample " << bad;
            }
}

TEST (ProcessingChain, ExtremeFiniteInputStaysBounded)
{
    Rig rig;
    setPlain (rig.processor, "saturationType", 3.0f);
    setPlain (rig.processor, "saturator", 30.0f);
    setPlain (rig.processor, "output", 0.6f);

    auto input = makeSignal (2, blockSize, 6);
    // 1e30 fits in a float but its square does not, so a curve that squares its input before
    // limiting it would overflow.
    input.applyGain (1.0e30f);

    // The first block bypasses the curve by the change rule; the second is the one that is folded.
    // The mix is still 0.5, so half of the huge dry signal remains and only finiteness is checked.
    rig.process (input);
    EXPECT_TRUE (allFinite (rig.process (input)));
}

// A burst at +86 dBFS through the tanh curve at full drive: the curve's rational form used to
// overflow there, and NaN times a dry/wet of 0 is NaN. Now dry/wet 0 gives the input exactly and
// fully wet stays finite, at every factor.
TEST (ProcessingChain, LoudBurstThroughTanhAtFullDriveStaysFinite)
{
    for (int index = 0; index < 4; ++index)
        for (const auto mix : { 0.0f, 1.0f })
        {
            Rig rig;
            setPlain (rig.processor, "saturationType", 0.0f);
            setPlain (rig.processor, "saturator", 30.0f);
            setPlain (rig.processor, "oversampling", (float) index);
            setPlain (rig.processor, "drywet", mix);
            // A gain of 20000 is 20 x log10 (20000), about 86 dB.
            const auto burst = scaled (makeSignal (2, blockSize * 3, 3), 20000.0f);

            // At full wet the first part is silent by the change rule, so the later two are the
            // ones that test the curve.
            for (int part = 0; part < 3; ++part)
            {
                const auto input = slice (burst, part * blockSize, blockSize);
                const auto output = rig.process (input);
                ASSERT_TRUE (allFinite (output)) << "factor index " << index << ", mix " << mix << ", block " << part;

                // The wet signal is multiplied by 0 here, which removes it only while it is
                // finite: infinity times 0 is NaN as well.
                if (mix == 0.0f)
                {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < blockSize; ++i)
                            ASSERT_EQ (output.getSample (c, i), input.getSample (c, i)) << "factor index " << index;
                }
            }
        }
}
