#include "FrameTicks.h"

#include <algorithm>
#include <cmath>

namespace
{
// A frame slightly early for a tick still takes it: frame times wobble by a millisecond or so,
// and a tick left to the next frame would show as a stutter followed by a double step.
constexpr double earlySeconds = FrameTicks::periodSeconds / 4.0;

// A tick waits at least this long after the frame that took the previous one. Frames of a 60 Hz
// display, a little slower than the ticks, then take one tick each instead of two now and then;
// faster frames still take every tick, as they come well within it.
constexpr double shortestWaitSeconds = FrameTicks::periodSeconds / 2.0;

// More ticks than this due at once means the window stalled rather than a slow display.
constexpr double mostTicksPerFrame = 4.0;
} // namespace

int FrameTicks::dueAt (double seconds) noexcept
{
    if (! nextTick.has_value())
    {
        nextTick = seconds + periodSeconds;
        return 0;
    }

    if (seconds + earlySeconds < *nextTick)
        return 0;

    // Whole periods beyond the tick that is due, checked before the count becomes an integer.
    const auto periodsLate = std::floor ((seconds + earlySeconds - *nextTick) / periodSeconds);

    if (periodsLate >= mostTicksPerFrame)
    {
        nextTick = seconds + periodSeconds;
        return 1;
    }

    const auto due = 1 + static_cast<int> (periodsLate);
    nextTick = std::max (*nextTick + due * periodSeconds, seconds + shortestWaitSeconds);
    return due;
}
