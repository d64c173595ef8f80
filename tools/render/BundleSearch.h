#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Where quorby-render looks for the plug-in when no --plugin is given: the folders a VST3 host
// searches on Linux, after this build's own bundle when the program runs from its build tree.
class BundleSearch final
{
public:
    static constexpr const char* bundleName = "TarnhollowQuorby.vst3";

    // `root` prefixes the system folders; tests point it at a scratch tree.
    BundleSearch (std::optional<juce::File> builtBundle, const juce::File& home, const juce::File& root = juce::File ("/"));

    // The candidate bundles, in the order they are tried.
    const std::vector<juce::File>& places() const { return candidates; }

    // The first candidate that is a bundle folder, if any.
    std::optional<juce::File> find() const;

    // One line naming every place that was looked at.
    juce::String notFoundMessage() const;

private:
    std::vector<juce::File> candidates;
};
