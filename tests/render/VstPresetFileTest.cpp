// The standard VST3 preset file: written in the layout hosts read, and read back only when it
// is whole and for this plug-in; anything else is refused with its reason.
#include "VstPresetFile.h"

#include <gtest/gtest.h>

namespace
{
// Thirty-two characters, filling the header's class ID field exactly. It has letters in it, so
// reading with a lower-case copy shows that the comparison ignores case.
const juce::String ourClass = "ABCDEF019182FAEB56656C6D76656C6D";

juce::MemoryBlock sample()
{
    // All three parts are filled, which is why the layout test expects three list entries. The
    // length of 15 leaves out the terminating zero and must come back as the component chunk's
    // size.
    VstPresetFile::Contents contents;
    contents.component.append ("component state", 15);
    contents.controller.append ("ctl", 3);
    contents.metaInfo = VstPresetFile::metaInfo ("TarnhollowQuorby", "Name", "Category", "A comment.");
    return VstPresetFile::write (ourClass, contents);
}

juce::int64 int64At (const juce::MemoryBlock& block, size_t offset)
{
    // The offset is not checked here, so eight bytes must exist from it on.
    return (juce::int64) juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (block.getData()) + offset);
}
} // namespace

TEST (VstPresetFile, WritesTheStandardLayoutAndReadsItBack)
{
    const auto file = sample();
    const auto* bytes = static_cast<const char*> (file.getData());

    EXPECT_EQ (juce::String (bytes, 4), "VST3");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), 1u);
    EXPECT_EQ (juce::String (bytes + 8, 32), ourClass);
    // The list offset sits at 40, after two 4-byte fields and the 32-byte class ID.
    const auto list = int64At (file, 40);
    // Fatal on failure, since the lines below read through this offset.
    ASSERT_LT (list + 8, (juce::int64) file.getSize());
    EXPECT_EQ (juce::String (bytes + list, 4), "List");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + list + 4), 3u);
    // The first chunk, the component's, follows the 48-byte header.
    EXPECT_EQ (juce::String (bytes + list + 8, 4), "Comp");
    EXPECT_EQ (int64At (file, (size_t) list + 12), 48);
    EXPECT_EQ (int64At (file, (size_t) list + 20), 15);

    const auto read = VstPresetFile::read (file, ourClass.toLowerCase());
    // After a successful read std::get would throw here, but gtest evaluates the streamed message
    // only when the assertion fails.
    ASSERT_TRUE (std::holds_alternative<VstPresetFile::Contents> (read)) << std::get<juce::String> (read);
    const auto& contents = std::get<VstPresetFile::Contents> (read);
    EXPECT_EQ (contents.component.toString(), "component state");
    EXPECT_EQ (contents.controller.toString(), "ctl");
}

TEST (VstPresetFile, RefusesWhatIsNotAWholePresetForThisPlugIn)
{
    const auto good = sample();
    const auto list = (size_t) int64At (good, 40);

    const auto changed = [&good] (size_t offset, const void* data, size_t size)
    {
        // Patches a copy, so the good file stays intact for the next case and the length does not
        // change.
        auto copy = good;
        copy.copyFrom (data, (int) offset, size);
        return copy;
    };
    const auto withInt64 = [&changed] (size_t offset, juce::int64 value)
    {
        const auto little = (juce::int64) juce::ByteOrder::swapIfBigEndian ((juce::uint64) value);
        return changed (offset, &little, 8);
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock file;
        const char* reason;
    };

    // Sizes and offsets sit on the edges: 47 is one byte short of the 48-byte header, and a file
    // cut at the list has an offset pointing exactly at its end. The altered class ID keeps the
    // first eight characters and breaks the ninth. The chunk count becomes 2147483647, and the
    // chunk size is the largest 64-bit value, so adding its offset of 48 would overflow a signed
    // sum.
    const Case cases[] = {
        { "empty", {}, "too short" },
        { "cut inside the header", juce::MemoryBlock (good.getData(), 47), "too short" },
        { "cut before the list", juce::MemoryBlock (good.getData(), list), "damaged" },
        { "cut inside the list", juce::MemoryBlock (good.getData(), good.getSize() - 1), "damaged" },
        { "another format", changed (0, "VST2", 4), "not a VST3 preset" },
        { "another plug-in's", changed (8, "00000000000000000000000000000000", 32), "another plug-in" },
        { "a class ID that is no ID", changed (8, "ABCDEF01\xff", 9), "damaged" },
        { "a list beyond the end", withInt64 (40, (juce::int64) good.getSize() + 100), "damaged" },
        { "a negative list offset", withInt64 (40, -8), "damaged" },
        { "more chunks listed than there are", changed (list + 4, "\xff\xff\xff\x7f", 4), "damaged" },
        { "a chunk beyond the end", withInt64 (list + 12, (juce::int64) good.getSize()), "chunk 'Comp' lies outside" },
        { "a chunk longer than the file", withInt64 (list + 20, std::numeric_limits<juce::int64>::max()), "chunk 'Comp'" },
        { "no component chunk", changed (list + 8, "Junk", 4), "holds no plug-in state" },
    };

    for (const auto& c : cases)
    {
        const auto read = VstPresetFile::read (c.file, ourClass);
        // Null when the file was accepted, so the assertion must come before the reason is
        // dereferenced.
        const auto* reason = std::get_if<juce::String> (&read);
        ASSERT_NE (reason, nullptr) << c.name;
        EXPECT_TRUE (reason->contains (c.reason)) << c.name << ": " << *reason;
    }
}
