/*
 * The constructor fixes the candidate list, and both the search and the failure message walk it,
 * so the message names the very places that were tried.
 */
#include "BundleSearch.h"

BundleSearch::BundleSearch (std::optional<juce::File> builtBundle, const juce::File& home, const juce::File& root)
{
    if (builtBundle.has_value())
        candidates.push_back (*builtBundle);

    // Only the system folders below take `root`; `home` is used as given.
    candidates.push_back (home.getChildFile (".vst3").getChildFile (bundleName));
    candidates.push_back (root.getChildFile ("usr/local/lib/vst3").getChildFile (bundleName));
    candidates.push_back (root.getChildFile ("usr/lib/vst3").getChildFile (bundleName));
}

std::optional<juce::File> BundleSearch::find() const
{
    // The first match wins, and a plain file of that name is passed over.
    for (const auto& candidate : candidates)
        if (candidate.isDirectory())
            return candidate;

    return std::nullopt;
}

juce::String BundleSearch::notFoundMessage() const
{
    juce::StringArray looked;

    for (const auto& candidate : candidates)
        looked.add (candidate.getFullPathName());

    return "no plug-in bundle found; looked for " + looked.joinIntoString (", ") + " (install it, or give --plugin PATH)";
}
