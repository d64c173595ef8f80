// Arbitrary bytes as a .vstpreset file, as users download and share them and as
// `quorby-render --preset FILE` reads them: reading must never crash or read out of bounds; a
// refusal is one line; the chunks of a file that reads lie inside it and write and read back
// unchanged; and the component chunk's framing check holds for whatever chunk a file gives.
#include "ComponentChunk.h"
#include "HostedQuorby.h"
#include "VstPresetFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// The framework's comparison hands memcmp the null data of an empty block.
bool same (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

bool inside (const juce::MemoryBlock& chunk, const std::uint8_t* data, std::size_t size)
{
    return chunk.isEmpty() || memmem (data, size, chunk.getData(), chunk.getSize()) != nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const juce::MemoryBlock file (data, size);
    const auto contents = VstPresetFile::read (file, HostedQuorby::componentClassId);

    if (const auto* refusal = std::get_if<juce::String> (&contents))
    {
        if (refusal->isEmpty() || refusal->containsAnyOf ("\r\n"))
            std::abort();

        return 0;
    }

    const auto& read = std::get<VstPresetFile::Contents> (contents);

    if (! inside (read.component, data, size) || ! inside (read.controller, data, size))
        std::abort();

    const auto again =
        VstPresetFile::read (VstPresetFile::write (HostedQuorby::componentClassId, read), HostedQuorby::componentClassId);
    const auto* reread = std::get_if<VstPresetFile::Contents> (&again);

    if (reread == nullptr || ! same (reread->component, read.component) || ! same (reread->controller, read.controller))
        std::abort();

    // A chunk whose framing passes has a private section that the framework reads.
    if (ComponentChunk::damage (read.component).isEmpty())
    {
        const auto parts = ComponentChunk::split (read.component);

        if (! parts.hasTrailer || ! parts.privateData.has_value() || parts.word != 0)
            std::abort();
    }

    return 0;
}
