/*
 * Reads one byte past the limit at most, then returns either the bytes or a reason.
 */
#include "BoundedFile.h"

std::variant<juce::MemoryBlock, juce::String> boundedFile::read (const juce::File& file, size_t limit)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return "cannot read " + file.getFullPathName();

    juce::MemoryBlock bytes;
    // The extra byte tells a file of exactly `limit` bytes from a longer one.
    stream.readIntoMemoryBlock (bytes, (ssize_t) limit + 1);

    if (bytes.getSize() > limit)
        return file.getFullPathName() + " holds more than " + juce::String ((juce::int64) (limit >> 20)) + " MiB";

    return bytes;
}
