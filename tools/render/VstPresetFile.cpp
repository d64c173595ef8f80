/*
 * Builds and parses preset files as blocks of memory. The write side puts down a header with a
 * blank list offset, then the chunks, then the list that locates them, and finally goes back to
 * fill in the offset. The read side checks the header, follows that offset to the list and copies
 * out the chunks it uses, stopping with a reason at the first check that fails. The XML from
 * metaInfo is plain text that a caller can place in the contents before writing.
 */
#include "VstPresetFile.h"

namespace
{
// 48 bytes in all: the class ID starts at byte 8, the list offset at byte 40 and the first chunk
// at byte 48.
constexpr int headerSize = 4 + 4 + 32 + 8;
constexpr int formatVersion = 1;
constexpr int listEntrySize = 4 + 8 + 8;

// Four bytes as text, each outside printable ASCII shown as '?': they come from the file.
juce::String chunkId (const char* data)
{
    juce::String id;

    for (int i = 0; i < 4; ++i)
        id += data[i] >= 0x20 && data[i] < 0x7f ? data[i] : '?';

    return id;
}
} // namespace

juce::MemoryBlock VstPresetFile::write (const juce::String& classId, const Contents& contents)
{
    // The header takes exactly 32 bytes of the ID, and the reader relies on the fixed positions
    // that follow from this.
    jassert (classId.length() == 32);

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (formatVersion);
    out.write (classId.toRawUTF8(), 32);
    const auto listOffsetAt = out.getPosition();
    // Holds the place of the list offset, which is known only once the chunks are written.
    out.writeInt64 (0);

    struct Entry
    {
        const char* id;
        juce::int64 offset, size;
    };
    std::vector<Entry> entries;

    const auto addChunk = [&] (const char* id, const void* data, size_t size)
    {
        // The position must be taken before the write to be the chunk's start: a component of 100
        // bytes begins at 48, and the chunk after it at 148.
        entries.push_back ({ id, out.getPosition(), (juce::int64) size });
        out.write (data, size);
    };

    addChunk ("Comp", contents.component.getData(), contents.component.getSize());

    if (! contents.controller.isEmpty())
        addChunk ("Cont", contents.controller.getData(), contents.controller.getSize());

    if (contents.metaInfo.isNotEmpty())
        addChunk ("Info", contents.metaInfo.toRawUTF8(), contents.metaInfo.getNumBytesAsUTF8());

    const auto listOffset = out.getPosition();
    out.write ("List", 4);
    out.writeInt ((int) entries.size());

    for (const auto& entry : entries)
    {
        out.write (entry.id, 4);
        out.writeInt64 (entry.offset);
        out.writeInt64 (entry.size);
    }

    // Moving back does not shorten the stream, so the returned block still reaches to the end of
    // the list.
    out.setPosition (listOffsetAt);
    out.writeInt64 (listOffset);
    return out.getMemoryBlock();
}

std::variant<VstPresetFile::Contents, juce::String> VstPresetFile::read (const juce::MemoryBlock& file,
                                                                         const juce::String& classId)
{
    const auto* bytes = static_cast<const char*> (file.getData());
    const auto size = (juce::int64) file.getSize();

    if (size < headerSize)
        return juce::String ("too short to be a VST3 preset");

    if (chunkId (bytes) != "VST3")
        return juce::String ("not a VST3 preset");

    juce::String fileClass;

    for (int i = 0; i < 32; ++i)
    {
        // The cast to unsigned char keeps bytes above 0x7f from turning negative. Past this check
        // the ID holds only hex digits, so it can go into the message below as it is.
        if (juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) bytes[8 + i]) < 0)
            return juce::String ("damaged: its class ID is not 32 hexadecimal digits");

        fileClass += bytes[8 + i];
    }

    if (! fileClass.equalsIgnoreCase (classId))
        return "a preset for another plug-in (class " + fileClass.toUpperCase() + ")";

    // Every offset and size is checked against the file before it is used.
    const auto fits = [size] (juce::int64 offset, juce::int64 length)
    { return offset >= 0 && length >= 0 && offset <= size && length <= size - offset; };

    const auto listOffset = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + 40);

    // The 8 bytes are the list's id and its count, so both are known to be inside the file before
    // they are read.
    if (! fits (listOffset, 8) || chunkId (bytes + listOffset) != "List")
        return juce::String ("damaged: its list of chunks is missing or outside the file");

    const auto count = (juce::int64) (juce::int32) juce::ByteOrder::littleEndianInt (bytes + listOffset + 4);

    // The count comes from 32 bits, so 20 bytes per entry cannot overflow the 64-bit product.
    if (count < 0 || ! fits (listOffset + 8, count * listEntrySize))
        return juce::String ("damaged: its list of chunks runs past the end of the file");

    Contents contents;
    auto hasComponent = false;

    for (juce::int64 i = 0; i < count; ++i)
    {
        const auto* entry = bytes + listOffset + 8 + i * listEntrySize;
        const auto id = chunkId (entry);
        const auto offset = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 4);
        const auto length = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 12);

        // Applies to chunks of any id, so a file is refused even when the chunk out of bounds is
        // one that would be skipped below.
        if (! fits (offset, length))
            return "damaged: chunk '" + id + "' lies outside the file";

        if (id == "Comp")
        {
            // Replaces rather than appends, so if an id is listed twice the last chunk counts.
            contents.component.replaceAll (bytes + offset, (size_t) length);
            hasComponent = true;
        }
        else if (id == "Cont")
        {
            contents.controller.replaceAll (bytes + offset, (size_t) length);
        }
    }

    // An empty component chunk passes; only a missing one is refused.
    if (! hasComponent)
        return juce::String ("holds no plug-in state");

    return contents;
}

juce::String VstPresetFile::metaInfo (const juce::String& pluginName,
                                      const juce::String& name,
                                      const juce::String& category,
                                      const juce::String& comment)
{
    juce::XmlElement info ("MetaInfo");

    const auto add = [&info] (const char* id, const juce::String& value, const char* flags)
    {
        // The new element belongs to its parent, so the pointer needs no delete.
        auto* attribute = info.createNewChildElement ("Attr");
        attribute->setAttribute ("id", id);
        attribute->setAttribute ("value", value);
        attribute->setAttribute ("type", "string");
        attribute->setAttribute ("flags", flags);
    };

    add ("MediaType", "VstPreset", "writeProtected");
    add ("PlugInCategory", "Fx", "writeProtected");
    add ("PlugInName", pluginName, "writeProtected");
    add ("Name", name, "");
    add ("MusicalCategory", category, "");
    add ("Comment", comment, "");
    return info.toString();
}
