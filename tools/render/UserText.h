#pragma once

#include <juce_core/juce_core.h>

// What a user typed (a value, a name, an option), quoted inside a message that must stay one
// line: control characters, line breaks among them, are shown escaped.
inline juce::String quoted (const juce::String& text)
{
    juce::String shown;

    for (auto character : text)
    {
        if (character == '\n')
            shown << "\\n";
        else if (character == '\r')
            shown << "\\r";
        else if (character == '\t')
            shown << "\\t";
        else if (character < 0x20 || character == 0x7f)
            shown << "\\x" << juce::String::toHexString ((int) character).paddedLeft ('0', 2);
        else
            shown << juce::String::charToString (character);
    }

    return "'" + shown + "'";
}
