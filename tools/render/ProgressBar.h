#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

// One progress bar for a whole run on standard error, drawn only when that is a terminal. Lines
// printed through it appear above the bar instead of breaking it.
class ProgressBar final
{
public:
    ProgressBar();

    bool isVisible() const { return enabled; }

    void show (double fraction, int filesDone, int filesTotal);
    void print (std::ostream& stream, const juce::String& line);
    void clear();

private:
    const bool enabled;
    bool drawn = false;
    juce::String lastDrawn;
};
