// Blocks of digital silence skip the oversampled section once every memory of it is +0.0. Every
// output must be that of full processing, bit for bit: two processors, one skipping and one not,
// are fed the same signal with silent gaps in the same blocks, with the same parameter changes
// inside the gaps.
#include "support/ProcessorFixture.h"
#include "support/SignalHelpers.h"

using namespace quorby::test;

namespace
{
struct Setting
{
    int curve, factor;
    float mix;
    int block;
};

// A parameter change, made before the first block that starts at or after `at`.
struct Change
{
    int at;
    const char* id;
    float value;
};

// Inside the gaps: a change of curve, bypass on and off again (once across a whole burst), a
// change of factor while the section settles after the burst of 1e20, and both back again.
std::vector<Change> changesInTheGaps (const GappedSignal& signal, const Setting& setting)
{
    const auto& gaps = signal.gaps;
    return {
        { gaps[0].first + 100, "saturationType", (float) ((setting.curve + 1) % 6) },
        { gaps[1].first + 200, "bypass", 1.0f },
        { gaps[1].first + 1500, "bypass", 0.0f },
        { gaps[3].first + 6000, "oversampling", (float) ((setting.factor + 1) % 4) },
        { gaps[4].first + 2500, "oversampling", (float) setting.factor },
        { gaps[4].first + 2500, "saturationType", (float) setting.curve },
        { gaps[5].first + 10, "bypass", 1.0f },
        { gaps[6].first + 10, "bypass", 0.0f },
    };
}

struct Pair
{
    explicit Pair (const Setting& setting)
    {
        full.setSkipsSilence (false);

        for (auto* processor : { &skipping, &full })
        {
            setPlain (*processor, "saturationType", (float) setting.curve);
            setPlain (*processor, "oversampling", (float) setting.factor);
            setPlain (*processor, "drywet", setting.mix);
            processor->prepareToPlay (48000.0, setting.block);
        }
    }

    void set (const Change& change)
    {
        setPlain (skipping, change.id, change.value);
        setPlain (full, change.id, change.value);
    }

    TarnhollowAudioProcessor skipping, full;
};
} // namespace

TEST (SilentInput, SkippingTheSettledSectionChangesNoOutputBit)
{
    const auto signal = makeSignalWithSilentGaps();
    const auto length = signal.audio.getNumSamples();
    constexpr int blockSizes[] = { 1, 7, 64, 333, 4096 };
    int run = 0;

    for (int curve = 0; curve < 6; ++curve)
        for (int factor = 0; factor < 4; ++factor)
            for (const auto mix : { 0.0f, 0.35f, 1.0f })
            {
                // Every curve and factor meets three block sizes, and every size every curve.
                const Setting setting { curve, factor, mix, blockSizes[(size_t) run++ % std::size (blockSizes)] };
                SCOPED_TRACE (testing::Message() << "curve " << curve << ", factor index " << factor << ", mix " << mix
                                                 << ", blocks of " << setting.block);
                Pair pair (setting);
                const auto changes = changesInTheGaps (signal, setting);
                auto nextChange = changes.begin();
                juce::MidiBuffer midi;

                for (int start = 0; start < length; start += setting.block)
                {
                    for (; nextChange != changes.end() && nextChange->at <= start; ++nextChange)
                        pair.set (*nextChange);

                    auto skipped = slice (signal.audio, start, juce::jmin (setting.block, length - start));
                    auto processed = skipped;
                    pair.skipping.processBlock (skipped, midi);
                    pair.full.processBlock (processed, midi);

                    if (! identical (skipped, processed))
                    {
                        for (int c = 0; c < 2; ++c)
                            for (int i = 0; i < processed.getNumSamples(); ++i)
                                if (std::memcmp (
                                        skipped.getReadPointer (c, i), processed.getReadPointer (c, i), sizeof (float)) != 0)
                                {
                                    FAIL() << "sample " << start + i << ", channel " << c << ": " << skipped.getSample (c, i)
                                           << " where full processing gives " << processed.getSample (c, i);
                                }
                    }
                }

                // The path was taken, and only by the processor that may take it.
                EXPECT_GT (pair.skipping.silentBlocksSkipped(), 0);
                EXPECT_EQ (pair.full.silentBlocksSkipped(), 0);
            }
}

// Silence with a memory still ringing is processed in full; a block with one non-zero sample, or
// with -0.0 (which can turn the sign of a zero in the mix), is never skipped.
TEST (SilentInput, OnlySilenceIntoASettledSectionIsSkipped)
{
    Pair pair ({ 0, 3, 1.0f, 256 });
    auto& processor = pair.skipping;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 256);

    const auto process = [&] (float first)
    {
        block.clear();
        block.setSample (1, 100, first);
        const auto before = processor.silentBlocksSkipped();
        processor.processBlock (block, midi);
        return processor.silentBlocksSkipped() > before;
    };

    EXPECT_TRUE (process (0.0f)) << "a fresh instance remembers nothing";
    EXPECT_FALSE (process (0.5f));
    EXPECT_FALSE (process (0.0f)) << "the burst still rings in the filters";

    auto blocks = 0;

    while (! process (0.0f) && ++blocks < 100)
        ;

    EXPECT_LT (blocks, 100) << "the section never settled";
    EXPECT_FALSE (process (-0.0f));
    EXPECT_FALSE (process (std::numeric_limits<float>::denorm_min()));
    EXPECT_TRUE (process (0.0f));
}
