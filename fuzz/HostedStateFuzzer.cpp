// Arbitrary bytes as the component state that a host restores from a session or a preset file,
// handed to the built module through the framework's VST3 hosting, as a host hands them: through
// the component's setState, where the wrapper splits its private section off before the plug-in
// sees the rest, and the controller's setComponentState. Restoring must never crash, read out of
// bounds or reach undefined behaviour; every parameter stays finite and in range; if the
// plug-in's own block is unusable its values stay as they were; a block of finite audio comes
// out finite; and whatever was restored saves and restores again to the same values.
#include "ComponentChunk.h"
#include "FiniteAudio.h"
#include "HostedInstance.h"
#include "StateBlock.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int blockSize = 64;

// Every parameter's normalised value as the host sees it: the plug-in's eight, then the host's
// bypass.
std::vector<float> values (juce::AudioPluginInstance& instance)
{
    std::vector<float> result;

    for (const auto* parameter : instance.getParameters())
        result.push_back (parameter->getValue());

    return result;
}

bool pluginValuesEqual (const std::vector<float>& a, const std::vector<float>& b)
{
    return std::equal (a.begin(), a.begin() + 8, b.begin());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& hosted = hostedInstance<blockSize>();
    auto& instance = hosted.instance();
    const auto before = values (instance);

    const juce::MemoryBlock chunk (data, size);
    const auto usable = [&]
    {
        const auto own = ComponentChunk::split (chunk).own;
        const auto tree = StateBlock::read (own.getData(), (int) own.getSize());
        return tree.isValid() && tree.getType().toString().equalsIgnoreCase ("PARAMETERS");
    }();

    hosted.restoreComponentState (chunk, {});
    const auto restored = values (instance);

    if (restored.size() != 9 || (! usable && ! pluginValuesEqual (restored, before)))
        std::abort();

    for (const auto value : restored)
        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            std::abort();

    if (! processesFinitely (instance, blockSize))
        std::abort();

    juce::MemoryBlock saved;
    instance.getStateInformation (saved);
    instance.setStateInformation (saved.getData(), (int) saved.getSize());

    if (values (instance) != restored)
        std::abort();

    return 0;
}
