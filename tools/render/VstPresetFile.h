#pragma once

#include <juce_core/juce_core.h>

#include <variant>

// The standard VST3 preset file (.vstpreset): a header naming the plug-in's class, the chunks,
// and a list of the chunks. Hosts list such files from the preset folders of the plug-in and
// restore the component chunk through the plug-in's own state restore.
//
//   "VST3"  format version (int32)  class ID (32 ASCII hex digits)  offset of the list (int64)
//   the chunks' data
//   "List"  count (int32)  per chunk: id (4 chars), offset (int64), size (int64)
//
// All numbers little-endian.
class VstPresetFile final
{
public:
    struct Contents
    {
        juce::MemoryBlock component;  // "Comp": what the component's getState wrote
        juce::MemoryBlock controller; // "Cont": what the edit controller's getState wrote (may be empty)
        juce::String metaInfo;        // "Info": the XML of attributes (may be empty; not read back)
    };

    static juce::MemoryBlock write (const juce::String& classId, const Contents& contents);

    // The contents of a file for the class `classId`, or a one-line reason why it is refused:
    // too short, not a preset, another plug-in's, or damaged (a chunk outside the file).
    static std::variant<Contents, juce::String> read (const juce::MemoryBlock& file, const juce::String& classId);

    // The attributes hosts show: the preset's name, its category and a comment, and which
    // plug-in it is for.
    static juce::String metaInfo (const juce::String& pluginName,
                                  const juce::String& name,
                                  const juce::String& category,
                                  const juce::String& comment);

    VstPresetFile() = delete;
};
