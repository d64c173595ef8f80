#include "ComponentChunk.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

ComponentChunk::Parts ComponentChunk::split (const juce::MemoryBlock& chunk)
{
    const auto identifierSize = std::strlen (privateDataIdentifier);
    constexpr auto wordSize = sizeof (juce::uint64);
    const auto* bytes = static_cast<const char*> (chunk.getData());
    const auto size = chunk.getSize();

    if (size < identifierSize + wordSize ||
        std::memcmp (bytes + size - identifierSize, privateDataIdentifier, identifierSize) != 0)
        return { chunk, {}, false, 0 };

    // Read as unsigned, as the wrapper reads it: a negative size is a huge one.
    const auto privateSize = (juce::uint64) juce::ByteOrder::littleEndianInt64 (bytes + size - identifierSize - wordSize);
    const auto before = size - identifierSize - wordSize;

    if (before < wordSize || privateSize > before - wordSize)
        return { juce::MemoryBlock (bytes, before), {}, true, 0 };

    const auto sectionStart = before - (size_t) privateSize;
    return { juce::MemoryBlock (bytes, sectionStart - wordSize),
             juce::MemoryBlock (bytes + sectionStart, (size_t) privateSize),
             true,
             (juce::uint64) juce::ByteOrder::littleEndianInt64 (bytes + sectionStart - wordSize) };
}

juce::String ComponentChunk::damage (const juce::MemoryBlock& chunk)
{
    const auto parts = split (chunk);

    // The wrapper ends every state it saves so: a chunk without the ending is cut short.
    if (! parts.hasTrailer)
        return "it does not end as a saved state does (cut short?)";

    if (! parts.privateData.has_value())
        return "the private data's size does not fit in it";

    // The wrapper writes a zero word before the section: anything else means the size is off.
    if (parts.word != 0)
        return "the private data's size does not match it";

    if (! parts.privateData->isEmpty() &&
        ! juce::ValueTree::readFromData (parts.privateData->getData(), parts.privateData->getSize()).isValid())
        return "the private data does not read (damaged, or nested too deeply)";

    return {};
}
