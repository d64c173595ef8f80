#pragma once

#include <juce_core/juce_core.h>

namespace quorby::test
{
// A new, empty folder in the temporary directory, removed with everything in it at the end.
class ScratchFolder final
{
public:
    explicit ScratchFolder (const juce::String& name) :
        folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, {}, false))
    {
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    const juce::File& get() const { return folder; }

private:
    juce::File folder;
};
} // namespace quorby::test
