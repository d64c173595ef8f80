/*
 * Turns the preset text into a list in one pass over its lines and looks presets up by name. A
 * header line opens a preset, and the key lines after it fill the last one in the list. Parsing
 * stops at the first fault and returns its message instead of a partial list. The compiled-in text
 * goes through the same parser once, and lookups then search that stored result.
 */
#include "FactoryPresets.h"

#include "HostedQuorby.h"
#include "QuorbyPresetData.h"

#include <algorithm>

std::variant<std::vector<FactoryPresets::Preset>, juce::String> FactoryPresets::parse (const juce::String& text)
{
    std::vector<Preset> presets;
    const auto lines = juce::StringArray::fromLines (text);

    // A preset is complete when it has its category, description and all eight parameters.
    const auto incomplete = [] (const Preset& preset) -> juce::String
    {
        if (preset.category.isEmpty() || preset.description.isEmpty())
            return "has no category or no description";

        // Only the presence of a value is checked here; its text is not interpreted.
        for (const auto* id : HostedQuorby::parameterIds)
            if (std::none_of (preset.values.begin(), preset.values.end(), [id] (const auto& v) { return v.first == id; }))
                return "gives no value for " + juce::String (id);

        return {};
    };

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        const auto where = "line " + juce::String (i + 1) + ": ";

        // A '#' starts a comment only at the head of a line; later in a line it belongs to the
        // value.
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        if (line.startsWithChar ('[') && line.endsWithChar (']'))
        {
            const auto name = line.substring (1, line.length() - 1).trim();

            // Names must differ by more than case because find() ignores case and could never
            // reach the second of two such presets.
            if (name.isEmpty() ||
                std::any_of (presets.begin(), presets.end(), [&] (const auto& p) { return p.name.equalsIgnoreCase (name); }))
                return where + "a preset name that is empty or not unique";

            if (! presets.empty())
                if (const auto fault = incomplete (presets.back()); fault.isNotEmpty())
                    return where + "the preset before it " + fault;

            presets.push_back ({ name, {}, {}, {} });
            continue;
        }

        // A key line before the first header has no preset to go into, and this test also keeps
        // back() below from an empty list.
        if (presets.empty() || ! line.containsChar ('='))
            return where + "expected [NAME] or KEY = VALUE";

        // Splitting at the first '=' lets a value hold more of them: "description = a = b" gives
        // "a = b".
        const auto key = line.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();
        auto& preset = presets.back();

        if (key == "category")
            preset.category = value;
        else if (key == "description")
            preset.description = value;
        else if (std::any_of (std::begin (HostedQuorby::parameterIds),
                              std::end (HostedQuorby::parameterIds),
                              [&key] (const char* id) { return key == id; }))
            preset.values.emplace_back (key, value);
        else
            return where + "unknown key '" + key + "'";
    }

    if (presets.empty())
        return juce::String ("no presets");

    // No header follows the last preset, so the check in the loop never reaches it.
    if (const auto fault = incomplete (presets.back()); fault.isNotEmpty())
        return "the last preset " + fault;

    return presets;
}

const std::vector<FactoryPresets::Preset>& FactoryPresets::library()
{
    // Parsed on the first call and kept until the program ends.
    static const auto presets = []
    {
        const auto parsed =
            parse (juce::String::fromUTF8 (QuorbyPresetData::factory_presets, QuorbyPresetData::factory_presetsSize));
        // The source is checked by the build's own tests; a broken one leaves the library empty.
        const auto* list = std::get_if<std::vector<Preset>> (&parsed);
        return list != nullptr ? *list : std::vector<Preset>();
    }();

    return presets;
}

const FactoryPresets::Preset* FactoryPresets::find (const juce::String& name)
{
    const auto& presets = library();
    const auto found =
        std::find_if (presets.begin(), presets.end(), [&] (const auto& p) { return p.name.equalsIgnoreCase (name); });
    // The pointer refers into the static list, which never changes, so callers can keep it and
    // must not delete it.
    return found != presets.end() ? &*found : nullptr;
}
