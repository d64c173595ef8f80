#pragma once

#include <juce_core/juce_core.h>

// Removes the temporary files of unfinished outputs when SIGINT or SIGTERM ends the program,
// then lets the signal end it as it would have. Files are registered while they are written.
namespace interruptCleanup
{
// Installs the handlers; call once, early in main.
void install();

// Registers a file to delete on interruption; the returned slot unregisters it. Negative if
// every slot is taken (the file then simply stays unprotected).
int add (const juce::File& file);
void remove (int slot);
} // namespace interruptCleanup
