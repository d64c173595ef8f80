/*
 * Checks that processBlock performs no heap allocation, and that an allocation would be noticed if
 * it happened. The first test sweeps settings on a prepared processor and sums the counts taken
 * around each call. That zero only means something if the detectors work, so the other tests
 * allocate on purpose: one against the counter, one against the sanitizer in builds that have it.
 */
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"
#include "support/SignalHelpers.h"

using namespace quorby::test;

TEST (RealtimeSafety, ProcessBlockAllocatesNothingAtAnySetting)
{
    for (const auto channels : { 1, 2 })
    {
        TarnhollowAudioProcessor processor;

        if (channels == 1)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            ASSERT_TRUE (processor.setBusesLayout (layout));
        }

        processor.prepareToPlay (48000.0, 128);
        auto input = makeSignal (channels, 3 * 128 + 5);
        // Every slice starts at sample 0 and holds at least 31 samples, so this NaN reaches each
        // block.
        input.setSample (0, 7, std::numeric_limits<float>::quiet_NaN());
        juce::MidiBuffer midi;

        std::size_t allocations = 0;
        int blocks = 0;

        // 4 x 6 x 3 settings at 3 lengths give 216 blocks per channel count. Bypass goes off, on,
        // off, so both transitions are exercised.
        for (int index = 0; index < 4; ++index)
            for (int type = 0; type < 6; ++type)
                for (const auto bypass : { 0.0f, 1.0f, 0.0f })
                {
                    setPlain (processor, "oversampling", (float) index);
                    setPlain (processor, "saturationType", (float) type);
                    setPlain (processor, "bypass", bypass);

                    // Prepared size, shorter, and longer than prepared (processed in slices).
                    for (const auto length : { 128, 31, 3 * 128 + 5 })
                    {
                        auto buffer = slice (input, 0, length);
                        // Starts after the parameter changes and the slice, so whatever those
                        // allocate stays out of the sum.
                        const ScopedAllocationCounter counter;
                        processor.processBlock (buffer, midi);
                        allocations += counter.count();
                        ++blocks;
                    }
                }

        // In a RealtimeSanitizer build the sanitizer itself aborts on any allocation here.
        if (ScopedAllocationCounter::available())
        {
            EXPECT_EQ (allocations, 0u) << channels << " channel(s), " << blocks << " blocks";
        }
    }
}

TEST (RealtimeSafety, TheCounterSeesAllocations)
{
    if (! ScopedAllocationCounter::available())
        GTEST_SKIP() << "the sanitizer runtime owns the allocation functions";

    const ScopedAllocationCounter counter;
    juce::MemoryBlock block (1000);
    block.setSize (100000);
    // One allocation for the first 1000 bytes, another for the growth to 100000.
    EXPECT_GE (counter.count(), 2u);
    EXPECT_EQ (block.getSize(), 100000u);
}

#if QUORBY_REALTIME_SANITIZER
namespace
{
[[gnu::noinline]] void allocateWhereNothingMayBlock (std::vector<float>& sink) [[clang::nonblocking]]
{
    // The test passes an empty vector, so growing from 0 to 1000 elements must allocate.
    sink.resize (sink.size() + 1000);
}
} // namespace

// Shows that this build's sanitizer does catch an allocation in a nonblocking function, so the
// clean runs above mean something.
TEST (RealtimeSafety, TheSanitizerReportsAnAllocationInANonblockingFunction)
{
    // The threadsafe style re-executes the test binary for the child instead of continuing from a
    // bare fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    std::vector<float> sink;
    EXPECT_DEATH (allocateWhereNothingMayBlock (sink), "RealtimeSanitizer: unsafe-library-call");
}
#endif
