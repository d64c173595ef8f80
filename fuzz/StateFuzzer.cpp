// Arbitrary bytes as a saved state: restoring must never crash or read out of bounds, and an
// unusable block must leave every parameter as it was.
#include "PluginProcessor.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace
{
TarnhollowAudioProcessor& processor()
{
    // Never destroyed: the fuzzer exits without unwinding, and JUCE must outlive the processor.
    static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new TarnhollowAudioProcessor();
    juce::ignoreUnused (juce);
    return *instance;
}

std::array<float, 8> values (TarnhollowAudioProcessor& p)
{
    static const char* const ids[] = { "tiltEQ",       "saturationType", "saturator", "bypass",
                                       "oversampling", "drywet",         "presets",   "output" };
    std::array<float, 8> result {};

    for (size_t i = 0; i < result.size(); ++i)
        result[i] = p.parameters.getRawParameterValue (ids[i])->load();

    return result;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = processor();
    const auto before = values (p);
    const auto usable = [&]
    {
        const auto xml = TarnhollowAudioProcessor::readStateBlock (data, (int) size);
        return xml != nullptr && xml->getTagName().equalsIgnoreCase ("PARAMETERS");
    }();

    p.setStateInformation (data, (int) size);

    if (! usable && values (p) != before)
        std::abort();

    // Whatever was restored must save and restore again.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    return 0;
}
