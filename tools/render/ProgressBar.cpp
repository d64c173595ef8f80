/*
 * Redraws one line of standard error in place: a carriage return goes back to its start and an
 * escape sequence erases what is left of it.
 */
#include "ProgressBar.h"

#include <iostream>
#include <unistd.h>

ProgressBar::ProgressBar() :
    enabled (isatty (STDERR_FILENO) != 0)
{
}

void ProgressBar::show (double fraction, int filesDone, int filesTotal)
{
    if (! enabled)
        return;

    constexpr int width = 40;
    const auto clamped = juce::jlimit (0.0, 1.0, fraction);
    // Rounds down, so 0.999 gives 39 marks and 99%, and the bar fills only at 1.
    const auto filled = (int) (clamped * width);
    const auto text =
        "[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString (".", width - filled) + "] " +
        juce::String ((int) (clamped * 100.0)) + "%" +
        (filesTotal > 1 ? "  " + juce::String (filesDone) + "/" + juce::String (filesTotal) + " files" : juce::String());

    if (drawn && text == lastDrawn)
        return;

    std::cerr << "\r" << text << "\033[K" << std::flush;
    drawn = true;
    lastDrawn = text;
}

void ProgressBar::print (std::ostream& stream, const juce::String& line)
{
    const auto wasDrawn = drawn;
    clear();
    stream << line << "\n" << std::flush;

    // clear() leaves `lastDrawn` as it was, so the bar can be put back below the new line.
    if (wasDrawn)
    {
        std::cerr << "\r" << lastDrawn << "\033[K" << std::flush;
        drawn = true;
    }
}

void ProgressBar::clear()
{
    if (drawn)
        std::cerr << "\r\033[K" << std::flush;

    drawn = false;
}
