#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quorby::test
{
// Saved-state blocks for tests and benchmarks.

// A block in the framework's binary-XML layout around any text: the magic, the text's length
// (or another value), the text and a zero byte.
inline juce::MemoryBlock blockWith (const juce::String& text, std::optional<juce::int32> length = {}, const char* magic = "VC2!")
{
    juce::MemoryOutputStream out;
    out.write (magic, 4);
    out.writeInt (length.value_or ((juce::int32) text.getNumBytesAsUTF8()));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}
// `text` written `times` times over, in time linear in the result's length.
inline juce::String repeated (const juce::String& text, juce::int64 times)
{
    juce::MemoryOutputStream out;

    for (juce::int64 i = 0; i < times; ++i)
        out << text;

    return out.toUTF8();
}
} // namespace quorby::test
