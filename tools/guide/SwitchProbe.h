#pragma once

#include <cstddef>
#include <vector>

// What a change of curve sounds like: a 220 Hz sine at -6 dBFS through the default settings (but
// the mix), switched from tanh ("Soft Clip") to the BLAMP fold ("Hard Fold") at the start of a block.
namespace switchProbe
{
constexpr int changeBlock = 12, totalBlocks = 24, shownAround = 256;
constexpr float toType = 5.0f;

struct Result
{
    // From `shownAround` samples before the changed block to as many after the block that follows it.
    std::vector<float> input, output;
    int changeOffset = 0; // index of the first changed sample in `input` and `output`

    // The largest sample-to-sample step of the output at the two edges of the changed block, and
    // anywhere in the steady parts before and after.
    double largestStepAtSwitch = 0.0, largestStepElsewhere = 0.0;

    double milliseconds (std::size_t index) const;
};

Result run (float dryWet);

// The whole run's input and output, for a test to compare block by block.
struct Run
{
    std::vector<float> input, output;
};
Run runWhole (float dryWet);
} // namespace switchProbe
