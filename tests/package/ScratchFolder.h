#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace quorby::test
{
// A new, empty folder in the temporary directory, removed with everything in it at the end. Its
// name holds the process's id: test programs run in parallel would otherwise pick the same free
// name at once and share (and remove) one folder.
class ScratchFolder final
{
public:
    explicit ScratchFolder (const juce::String& name) :
        folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile (name + "-" + juce::String (::getpid()), {}, false))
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
