// Arbitrary bytes as a saved state: restoring must never crash, read out of bounds or reach
// undefined behaviour; an unusable block must leave every parameter as it was; whatever is
// restored, a block of finite audio must come out finite, and the state must save and restore
// again.
#include "FiniteAudio.h"
#include "PluginProcessor.h"
#include "StateBlock.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr int blockSize = 64;

TarnhollowAudioProcessor& processor()
{
    // Never destroyed: the fuzzer exits without unwinding, and JUCE must outlive the processor.
    static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = []
    {
        auto* p = new TarnhollowAudioProcessor();
        p->prepareToPlay (48000.0, blockSize);
        return p;
    }();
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
    const auto treeBefore = p.parameters.state;

    p.setStateInformation (data, (int) size);

    // A restore that took the block replaced the state's tree; one that did not left the same
    // tree, whose values and round trip were checked when it was restored. So the block is read
    // a second time (to tell whether it is usable) only where a value changed, and the round
    // trip below runs only for a new tree.
    const auto restoredTree = p.parameters.state != treeBefore;

    if (values (p) != before)
    {
        const auto tree = StateBlock::read (data, (int) size);

        if (! restoredTree || ! tree.isValid() || ! tree.getType().toString().equalsIgnoreCase ("PARAMETERS"))
            std::abort();
    }

    for (const auto value : values (p))
        if (! std::isfinite (value))
            std::abort();

    if (! processesFinitely (p, blockSize))
        std::abort();

    if (! restoredTree)
        return 0;

    // Whatever was restored must save and restore again, to the same values.
    const auto restored = values (p);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());

    if (values (p) != restored)
        std::abort();

    return 0;
}
