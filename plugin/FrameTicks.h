#pragma once

#include <optional>

// Counts the controls' 16 ms ticks that fall due by each frame a window shows, so that the
// controls keep their own pace whatever the display's: one tick a frame at 60 Hz, ticks on five
// frames of eight at 100 Hz, two a frame at 30 Hz. The first frame starts the count; a window
// that stalls does not get the ticks it missed in one burst afterwards.
class FrameTicks final
{
public:
    static constexpr double periodSeconds = 0.016;

    // How many ticks are due by a frame shown at `seconds` (any steady clock).
    int dueAt (double seconds) noexcept;

private:
    std::optional<double> nextTick;
};
