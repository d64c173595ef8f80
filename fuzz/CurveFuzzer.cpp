// Arbitrary bit patterns for the sample, drive and level: every curve returns (no hang), the block
// loop agrees with the per-sample curve, tanh with a drive and level in range turns every finite
// sample into a finite one (the rational approximation's own value wherever that is finite), and a
// short chain fed those samples gives finite output again once its input is finite.
#include "PluginProcessor.h"
#include "SaturationCurves.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
float floatAt (const std::uint8_t* data, std::size_t index)
{
    float value;
    std::memcpy (&value, data + 4 * index, sizeof (value));
    return value;
}

// Floats as integers in the order of their values, so that a difference counts ulps.
std::int32_t ordered (float value)
{
    std::int32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits < 0 ? std::numeric_limits<std::int32_t>::min() - bits : bits;
}

TarnhollowAudioProcessor& processor()
{
    // Never destroyed: the fuzzer exits without unwinding, and JUCE must outlive the processor.
    static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = []
    {
        auto* p = new TarnhollowAudioProcessor();
        p->prepareToPlay (48000.0, 64);
        return p;
    }();
    juce::ignoreUnused (juce);
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 16)
        return 0;

    const auto drive = floatAt (data, 0);
    const auto level = floatAt (data, 1);
    const auto type = static_cast<int> (data[8] % 7);
    const auto numSamples = juce::jmin<std::size_t> ((size - 12) / 4, 64);

    // The curves themselves, at any drive and level whatever: they must return, and the block
    // loop must agree with them exactly, but for its arctangent (within 3 ulp).
    float samples[64];
    float* channels[] = { samples };

    for (std::size_t i = 0; i < numSamples; ++i)
        samples[i] = floatAt (data + 12, i);

    juce::dsp::AudioBlock<float> block (channels, 1, numSamples);
    quorby::curves::shapeBlock (type, block, drive, level);

    for (std::size_t i = 0; i < numSamples; ++i)
    {
        const auto expected = quorby::curves::apply (type, floatAt (data + 12, i), drive, level);
        const auto distance = std::abs (std::int64_t { ordered (samples[i]) } - ordered (expected));

        if (! (std::isnan (expected) && std::isnan (samples[i])) && distance > (type == quorby::curves::atanCurve ? 3 : 0))
            std::abort();
    }

    if (type == quorby::curves::tanhCurve && drive >= 1.0f && drive <= 30.0f && level >= 0.0f && level <= 0.6f)
        for (std::size_t i = 0; i < numSamples; ++i)
            if (const auto x = floatAt (data + 12, i); std::isfinite (x))
            {
                const auto y = quorby::curves::apply (type, x, drive, level);
                const auto approximation = juce::dsp::FastMathApproximations::tanh (drive * x) * level;

                if (! std::isfinite (y) || (std::isfinite (approximation) && ordered (y) != ordered (approximation)))
                    std::abort();
            }

    // The chain at parameter values in range, fed the same samples, then silence.
    auto& p = processor();
    p.parameters.getParameter ("saturationType")->setValueNotifyingHost ((float) (data[8] % 6) / 5.0f);
    p.parameters.getParameter ("oversampling")->setValueNotifyingHost ((float) (data[9] % 4) / 3.0f);
    p.parameters.getParameter ("saturator")->setValueNotifyingHost ((float) data[10] / 255.0f);
    p.parameters.getParameter ("output")->setValueNotifyingHost ((float) data[11] / 255.0f);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();

    for (std::size_t i = 0; i < numSamples; ++i)
        buffer.setSample ((int) (i % 2), (int) (i / 2), floatAt (data + 12, i));

    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    for (int round = 0; round < 3; ++round)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                std::abort();

    return 0;
}
