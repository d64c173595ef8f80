/*
 * Measures how large a jump the output makes when the curve changes in the middle of a sine.
 * runWhole() renders the whole sine with the change in it; run() then cuts out the stretch around
 * the change and compares the steps at the changed block's edges with those in the steady parts.
 */
#include "SwitchProbe.h"

#include "ProcessorRun.h"
#include "TestSignals.h"

#include <algorithm>
#include <cmath>

namespace switchProbe
{
namespace
{
double largestStep (const std::vector<float>& samples, size_t from, size_t to)
{
    auto largest = 0.0;

    // Each step looks back one sample, so the range starts at 1 at the earliest; a range of one
    // sample measures the single step into it.
    for (auto i = std::max<size_t> (from, 1); i < to; ++i)
        largest = std::max (largest, std::abs ((double) samples[i] - (double) samples[i - 1]));

    return largest;
}
} // namespace

double Result::milliseconds (size_t index) const
{
    return ((double) index - changeOffset) * 1000.0 / testSignals::sampleRate;
}

Run runWhole (float dryWet)
{
    constexpr auto block = testSignals::blockSize;
    ProcessorRun processor;
    processor.set ("drywet", dryWet);
    const auto input = testSignals::sine (220.0, 0.5f, (double) (totalBlocks * block) / testSignals::sampleRate);
    return { input, processor.processWithChange (input, changeBlock, "saturationType", toType) };
}

Result run (float dryWet)
{
    constexpr auto block = (size_t) testSignals::blockSize;
    const auto whole = runWhole (dryWet);
    // With blocks of 512, the change falls at sample 12 * 512 = 6144 and the next block starts at
    // 6656.
    const auto change = changeBlock * block, after = change + block;

    Result result;
    // Cuts out samples 5888 up to 7424, which is 1536 in all.
    const auto first = change - shownAround, last = after + block + shownAround;
    result.input.assign (whole.input.begin() + (long) first, whole.input.begin() + (long) last);
    result.output.assign (whole.output.begin() + (long) first, whole.output.begin() + (long) last);
    result.changeOffset = shownAround;

    // The edges of the changed block; the steady parts leave the first blocks (which settle) out.
    result.largestStepAtSwitch =
        std::max (largestStep (whole.output, change, change + 1), largestStep (whole.output, after, after + 1));
    // The block that follows the changed one is left out too, so the second steady part starts at
    // 7168.
    result.largestStepElsewhere =
        std::max (largestStep (whole.output, 4 * block, change), largestStep (whole.output, after + block, whole.output.size()));
    return result;
}
} // namespace switchProbe
