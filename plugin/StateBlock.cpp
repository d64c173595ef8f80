#include "StateBlock.h"

#include "BoundedXmlReader.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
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
    const auto document = BoundedXmlReader::readBlock (data, sizeInBytes);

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
    const juce::Identifier idName ("id"), valueName ("value");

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
            if (child.getProperty (idName).toString() != id)
                continue;

            found = true;

            if (const auto* value = child.getPropertyPointer (valueName);
                value != nullptr && std::isnan (static_cast<double> (*value)))
                child.setProperty (valueName, currentValue (state, id), nullptr);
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
        child.setProperty (idName, id, nullptr);
        child.setProperty (valueName, currentValue (state, id), nullptr);
        restored.appendChild (child, nullptr);
    }

    state.replaceState (restored);
}
