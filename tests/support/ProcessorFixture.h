/*
 * Lets tests write and read the processor's parameters by ID in plain units, singly or as one
 * array in a fixed order.
 */
#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace quorby::test
{
// Also fixes the index of each value in rawValues, so entry 7 there is the output.
inline const std::array<juce::String, 8> hostOrder { "tiltEQ",       "saturationType", "saturator", "bypass",
                                                     "oversampling", "drywet",         "presets",   "output" };

// Sets a parameter by its plain value, the way a host or an attachment does.
inline void setPlain (TarnhollowAudioProcessor& processor, const juce::String& id, float value)
{
    // The ID must exist, since the result is used unchecked.
    auto* parameter = processor.parameters.getParameter (id);
    // Hosts pass normalised values, so the plain one is mapped to 0 to 1 first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float raw (TarnhollowAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

inline std::array<float, 8> rawValues (TarnhollowAudioProcessor& processor)
{
    std::array<float, 8> values {};

    for (size_t i = 0; i < hostOrder.size(); ++i)
        values[i] = raw (processor, hostOrder[i]);

    return values;
}
} // namespace quorby::test
