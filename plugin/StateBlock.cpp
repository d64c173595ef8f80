#include "StateBlock.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Strict UTF-8 check of the text up to its first zero byte or `size`, whichever comes first:
// every lead byte must be followed by the continuation bytes (10xxxxxx) it announces, with no
// overlong forms, surrogates or values beyond U+10FFFF.
bool isWellFormedUtf8 (const char* text, int size) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (int i = 0; i < size && bytes[i] != 0;)
    {
        const auto lead = bytes[i];
        const auto extra = lead < 0x80                    ? 0
                           : lead >= 0xc2 && lead <= 0xdf ? 1
                           : lead >= 0xe0 && lead <= 0xef ? 2
                           : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                          : -1;

        if (extra < 0 || i + extra >= size + (extra == 0 ? 1 : 0))
            return false;

        for (int k = 1; k <= extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        const auto second = extra > 0 ? bytes[i + 1] : 0;

        if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) || (lead == 0xf0 && second < 0x90) ||
            (lead == 0xf4 && second > 0x8f))
            return false;

        i += extra + 1;
    }

    return true;
}

// XML allows an attribute name once per element. The framework's parser and its tree keep a
// repeated one, and then their readers disagree: the state object would take the first "value"
// while the saved document keeps the last, so saving and restoring would change the sound. Such
// a document is not well-formed, and the block is unusable.
bool repeatsAProperty (const juce::ValueTree& tree)
{
    std::vector<juce::Identifier> names;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.push_back (tree.getPropertyName (i));

    std::sort (names.begin(), names.end(), [] (const auto& a, const auto& b) { return a.toString() < b.toString(); });

    if (std::adjacent_find (names.begin(), names.end()) != names.end())
        return true;

    for (const auto& child : tree)
        if (repeatsAProperty (child))
            return true;

    return false;
}

double currentValue (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    return static_cast<double> (state.getRawParameterValue (id)->load());
}
} // namespace

void StateBlock::write (juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& destination)
{
    if (const auto xml = state.copyState().createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

juce::ValueTree StateBlock::read (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

    if (length <= 0)
        return {};

    // JUCE's UTF-8 readers (the string's and the XML parser's) step over the continuation bytes
    // that a lead byte announces without looking for the end, so text that is not valid UTF-8
    // would be read past its end. Such text is no XML document: the block is unusable.
    const auto* text = static_cast<const char*> (juce::addBytesToPointer (data, 8));
    const auto textSize = juce::jmin (sizeInBytes - 8, length);

    if (! isWellFormedUtf8 (text, textSize))
        return {};

    const auto document = juce::parseXML (juce::String::fromUTF8 (text, textSize));

    if (document == nullptr)
        return {};

    auto tree = juce::ValueTree::fromXml (*document);
    return repeatsAProperty (tree) ? juce::ValueTree() : tree;
}

void StateBlock::restore (juce::AudioProcessorValueTreeState& state, const void* data, int sizeInBytes)
{
    auto restored = read (data, sizeInBytes);

    if (! restored.isValid() || ! restored.getType().toString().equalsIgnoreCase (state.state.getType().toString()))
        return;

    std::vector<juce::String> missing;

    for (auto* parameter : state.processor.getParameters())
    {
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);

        if (withId == nullptr)
            continue;

        const auto& id = withId->paramID;
        auto found = false;

        // A value that reads as NaN lies in no range: the parameter keeps its current value,
        // as if the document had not mentioned it, and the tree holds that value instead.
        for (auto child : restored)
        {
            if (child.getProperty ("id").toString() != id)
                continue;

            found = true;

            if (const auto* value = child.getPropertyPointer ("value");
                value != nullptr && std::isnan (static_cast<double> (*value)))
                child.setProperty ("value", currentValue (state, id), nullptr);
        }

        if (! found)
            missing.push_back (id);
    }

    // A parameter the document does not mention keeps its current value: give it a child
    // holding that value, appended last in the order of the IDs, before the state object sees
    // the tree.
    std::sort (missing.begin(), missing.end(), [] (const auto& a, const auto& b) { return a.compare (b) < 0; });

    for (const auto& id : missing)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", currentValue (state, id), nullptr);
        restored.appendChild (child, nullptr);
    }

    state.replaceState (restored);
}
