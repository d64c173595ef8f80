/*
 * Loads one VST3 plug-in through JUCE's hosting and drives it by text: parameter values, saved
 * states and presets all end up in the same plugin instance. load comes first, since the other
 * methods use that instance without checking it. Failures come back as text, and an empty string
 * means success. State and preset files are checked in full before their bytes reach the plug-in,
 * while factory presets and single values go through set.
 */
#include "HostedQuorby.h"

#include "BoundedFile.h"
#include "BoundedXmlReader.h"
#include "ComponentChunk.h"
#include "FactoryPresets.h"
#include "UserText.h"
#include "VstPresetFile.h"

namespace
{
// Digits only, so a sign or a decimal point fails; set relies on this to keep an index from being
// negative.
bool isWholeNumber (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

// At least one digit is needed, so "-" or "e" alone fails, and "nan" or "inf" fails on its letters
// before set compares the value with a range.
bool isNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789.-+eE") && trimmed.containsAnyOf ("0123456789");
}

// Asks the parameter for its text at evenly spaced positions i / (steps - 1): three steps are read
// at 0, 0.5 and 1. An entry's place in the array is therefore the step number that set turns back
// into a position.
juce::StringArray choicesOf (const juce::AudioProcessorParameter& parameter)
{
    juce::StringArray choices;
    const auto steps = parameter.getNumSteps();

    for (int i = 0; i < steps; ++i)
        choices.add (parameter.getText ((float) i / (float) (steps - 1), 1024));

    return choices;
}

// One part of the host's state document ("IComponent", "IEditController"), decoded; false if
// the document has no such part or it does not decode.
bool decodePart (const juce::XmlElement* hostState, const char* tag, juce::MemoryBlock& destination)
{
    // A null document counts as a missing part, so callers can pass on the result of a failed read
    // as it is.
    const auto* element = hostState != nullptr ? hostState->getChildByName (tag) : nullptr;
    return element != nullptr && destination.fromBase64Encoding (element->getAllSubText());
}

// Why a component state is not one the plug-in could have saved, or empty: its framing must be
// intact and its own block a "PARAMETERS" document, read within bounds. It is outside input.
juce::String refusal (const juce::MemoryBlock& component)
{
    // The framing is judged first; the parameter document is read only from a chunk that passed.
    if (auto damage = ComponentChunk::damage (component); damage.isNotEmpty())
        return "damaged: " + damage;

    const auto own = BoundedXmlReader::readBlock (component.getData(), (int) component.getSize());

    if (own == nullptr || ! own->getTagName().equalsIgnoreCase ("PARAMETERS"))
        return "no parameters in it";

    return {};
}
} // namespace

juce::String HostedQuorby::load (const juce::File& bundle, double sampleRate, int blockSize, int numChannels)
{
    if (! bundle.isDirectory())
        return "no plug-in bundle at " + bundle.getFullPathName() + " (build it, or give --plugin PATH)";

    // The format object scans the bundle and then creates the instance; when the bundle describes
    // several plug-ins, the first one is taken.
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
        return "no VST3 plug-in found in " + bundle.getFullPathName();

    juce::String error;
    plugin = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);

    if (plugin == nullptr)
        return "could not load " + bundle.getFullPathName() + ": " + error;

    // A count other than 1 asks for stereo. Input and output get the same set, so the plug-in must
    // run with as many channels out as in.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! plugin->setBusesLayout (layout))
        return "the plug-in does not accept " + juce::String (numChannels) + " channel(s)";

    return {};
}

// Masking clears the top bit of the hash: a hashCode of -1 becomes 2147483647, compared as decimal
// text. Parameters that carry no hosted ID are passed over, and null means that nothing matched,
// which callers must handle.
juce::AudioProcessorParameter* HostedQuorby::find (const juce::String& id) const
{
    // The VST3 wrapper names each parameter by a 31-bit hash of its ID string.
    const auto hostId = juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);

    for (auto* parameter : plugin->getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (withId->getParameterID() == hostId)
                return parameter;

    return nullptr;
}

// Turns the text into the 0 to 1 value that hosts use, by one of three routes: switch, choice or
// number. Each error returns before the parameter is touched, so a refused value leaves the old
// one in place.
juce::String HostedQuorby::set (const juce::String& id, const juce::String& value)
{
    auto* parameter = find (id);

    if (parameter == nullptr)
        return "unknown parameter " + quoted (id) + " (see --list)";

    float normalised = 0.0f;

    // The host sees the switch as a two-step parameter; users say on or off.
    if (id == "bypass")
    {
        const auto v = value.toLowerCase();

        if (v == "on" || v == "1" || v == "true")
            normalised = 1.0f;
        else if (v == "off" || v == "0" || v == "false")
            normalised = 0.0f;
        else
            return "'" + id + "' takes on or off, not " + quoted (value);
    }
    else if (parameter->isDiscrete())
    {
        const auto choices = choicesOf (*parameter);
        // Choice texts are tried before indexes, ignoring case. With choices "1", "2" and "4", the
        // value "2" therefore picks the second entry, not the entry at index 2.
        auto index = choices.indexOf (value, true);

        if (index < 0 && isWholeNumber (value) && value.getIntValue() < choices.size())
            index = value.getIntValue();

        if (index < 0)
            return "'" + id + "' has no choice " + quoted (value) + " (choices: " + choices.joinIntoString (", ") + ")";

        // The inverse of choicesOf: index 2 of 5 choices becomes 2 / 4 = 0.5.
        normalised = (float) index / (float) (choices.size() - 1);
    }
    else
    {
        // The range comes from the plug-in's own text at both ends. getDoubleValue reads the
        // leading number and ignores a unit after it.
        const auto minimum = parameter->getText (0.0f, 64).getDoubleValue();
        const auto maximum = parameter->getText (1.0f, 64).getDoubleValue();

        // The small margin keeps rounding from refusing a value given exactly at either end.
        if (! isNumber (value) || value.getDoubleValue() < minimum - 1.0e-9 || value.getDoubleValue() > maximum + 1.0e-9)
            return "'" + id + "' takes a number from " + juce::String (minimum, 2) + " to " + juce::String (maximum, 2) +
                   ", not " + quoted (value);

        // The plug-in converts the text itself, so no linear scale between minimum and maximum is
        // assumed here.
        normalised = parameter->getValueForText (value);
    }

    parameter->setValueNotifyingHost (normalised);
    return {};
}

// The order matters: a state is applied first, a preset over it, and single values last, so the
// more specific setting wins. The first error stops the sequence, but what was applied before it
// stays applied.
juce::String HostedQuorby::configure (const PluginSettings& settings)
{
    if (settings.state.has_value())
        if (auto error = loadState (*settings.state); error.isNotEmpty())
            return error;

    if (settings.preset.has_value())
        if (auto error = loadPreset (*settings.preset); error.isNotEmpty())
            return error;

    for (const auto& [id, value] : settings.values)
        if (auto error = set (id, value); error.isNotEmpty())
            return error;

    return {};
}

// An unknown ID gives an empty string, not an error.
juce::String HostedQuorby::valueText (const juce::String& id) const
{
    const auto* parameter = find (id);
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

// Follows the order of parameterIds and leaves out those the loaded plug-in does not have. Choices
// are listed with the same texts that set accepts.
juce::String HostedQuorby::describeParameters() const
{
    juce::String text;

    for (const auto* id : parameterIds)
    {
        const auto* parameter = find (id);

        if (parameter == nullptr)
            continue;

        const auto defaultText = parameter->getText (parameter->getDefaultValue(), 64);
        // Padding to 16 leaves a gap even after the longest ID, saturationType, with its 14
        // letters.
        text << juce::String (id).paddedRight (' ', 16) << parameter->getName (64).paddedRight (' ', 16);

        if (juce::String (id) == "bypass")
            text << "on | off";
        else if (parameter->isDiscrete())
            text << choicesOf (*parameter).joinIntoString (" | ");
        else
            text << parameter->getText (0.0f, 64) << " to " << parameter->getText (1.0f, 64);

        text << "  (default " << defaultText << ")\n";
    }

    return text;
}

// Checks from the outside in: file size, host document, component part, then the component's own
// content. The plug-in's state is untouched until all of them pass.
juce::String HostedQuorby::loadState (const juce::File& file)
{
    auto read = boundedFile::read (file, boundedFile::stateLimit);

    if (const auto* error = std::get_if<juce::String> (&read))
        return "state file: " + *error;

    const auto& block = std::get<juce::MemoryBlock> (read);

    // Accept only what the plug-in itself would: the host's state XML around the plug-in's own
    // block, whose document is a "PARAMETERS" tree. Both documents are outside input, read within
    // bounds before the framework's hosting code parses the same text again.
    const auto host = BoundedXmlReader::readBlock (block.getData(), (int) block.getSize());
    juce::MemoryBlock component;

    if (host == nullptr || ! host->hasTagName ("VST3PluginState") || ! decodePart (host.get(), "IComponent", component))
        return "the plug-in rejects state file " + file.getFullPathName() +
               ": unusable (not a saved state, damaged, or nested too deeply)";

    if (const auto reason = refusal (component); reason.isNotEmpty())
        return "the plug-in rejects state file " + file.getFullPathName() + ": " + reason;

    // The whole file goes in, not the decoded component, because the hosting code expects its own
    // document around it.
    plugin->setStateInformation (block.getData(), (int) block.getSize());
    return {};
}

// Writes the hosting code's document unchanged, which is the form loadState reads.
juce::String HostedQuorby::saveState (const juce::File& file)
{
    juce::MemoryBlock block;
    plugin->getStateInformation (block);

    if (! file.replaceWithData (block.getData(), block.getSize()))
        return "cannot write state file " + file.getFullPathName();

    return {};
}

void HostedQuorby::restoreComponentState (const juce::MemoryBlock& component, const juce::MemoryBlock& controller)
{
    // The framework's hosting restores from the document its own getStateInformation writes.
    juce::XmlElement state ("VST3PluginState");
    // This is JUCE's own Base64 form, with the byte count in front, and decodePart reads the same
    // form; a standard encoder would not match it.
    state.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());

    // Without controller data the element is left out rather than written empty.
    if (! controller.isEmpty())
        state.createNewChildElement ("IEditController")->addTextElement (controller.toBase64Encoding());

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    plugin->setStateInformation (block.getData(), (int) block.getSize());
}

// A factory name wins over a file of the same name. Factory values go through set one by one, so
// parameters the preset does not list keep their current values, and those set before an error
// stay changed.
juce::String HostedQuorby::loadPreset (const juce::String& nameOrFile)
{
    if (const auto* preset = FactoryPresets::find (nameOrFile))
    {
        for (const auto& [id, value] : preset->values)
            if (auto error = set (id, value); error.isNotEmpty())
                return "factory preset '" + preset->name + "': " + error;

        return {};
    }

    // A relative path is resolved against the working directory; an absolute path is taken as it
    // is.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrFile);

    if (! file.existsAsFile())
        return "no factory preset or preset file named " + quoted (nameOrFile) + " (see --list-presets)";

    const auto read = boundedFile::read (file, boundedFile::stateLimit);

    if (const auto* error = std::get_if<juce::String> (&read))
        return "preset file: " + *error;

    const auto contents = VstPresetFile::read (std::get<juce::MemoryBlock> (read), componentClassId);

    if (const auto* error = std::get_if<juce::String> (&contents))
        return "the plug-in rejects preset file " + file.getFullPathName() + ": " + *error;

    const auto& preset = std::get<VstPresetFile::Contents> (contents);
    // This has to come before restoreComponentState, which checks nothing itself.
    if (const auto reason = refusal (preset.component); reason.isNotEmpty())
        return "the plug-in rejects preset file " + file.getFullPathName() + ": " + reason;

    restoreComponentState (preset.component, preset.controller);
    return {};
}

// Takes the component and controller parts out of the hosting code's state document and wraps them
// as a preset file, the reverse of what restoreComponentState does.
juce::String HostedQuorby::savePreset (const juce::File& file,
                                       const juce::String& name,
                                       const juce::String& category,
                                       const juce::String& comment)
{
    juce::MemoryBlock block;
    plugin->getStateInformation (block);
    const auto state = BoundedXmlReader::readBlock (block.getData(), (int) block.getSize());
    VstPresetFile::Contents contents;

    if (! decodePart (state.get(), "IComponent", contents.component))
        return "the plug-in gave no state to save";

    // The result is ignored on purpose: a plug-in without controller state still gives a usable
    // preset, whereas a missing component ends the save above.
    decodePart (state.get(), "IEditController", contents.controller);
    contents.metaInfo = VstPresetFile::metaInfo ("TarnhollowQuorby", name, category, comment);
    const auto data = VstPresetFile::write (componentClassId, contents);

    // createDirectory makes missing parent folders and also succeeds when the folder is already
    // there.
    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data.getData(), data.getSize()))
        return "cannot write preset file " + file.getFullPathName();

    return {};
}
