#pragma once

#include <juce_core/juce_core.h>

namespace quorby::test
{
// The VST3 bundle that the build produced, or the one QUORBY_VST3_BUNDLE points at.
inline juce::File builtBundle()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("QUORBY_VST3_BUNDLE", {});
    return juce::File (fromEnvironment.isNotEmpty() ? fromEnvironment : juce::String (QUORBY_VST3_BUNDLE));
}

inline juce::File bundleBinary()
{
    return builtBundle().getChildFile ("Contents/" QUORBY_BUNDLE_ARCH "-linux/TarnhollowQuorby.so");
}

// The factory presets that the build made from their source.
inline juce::File builtPresetFolder()
{
    return juce::File (QUORBY_PRESET_DIR);
}
} // namespace quorby::test
