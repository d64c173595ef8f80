#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <limits>

// The six transfer curves, as free functions of the sample, the drive D and the level G, so the
// processor's per-sample callable and its per-block loops share one definition of each.
namespace quorby::curves
{
enum Type : int
{
    tanhCurve = 0,
    atanCurve,
    cubicSoftClipper,
    triangleFold,
    sineFold,
    blampFold,
    numTypes
};

// Drive-dependent bound: 1 at D = 1 falling linearly to 0.25 at D = 30.
inline float threshold (float drive) noexcept { return (drive - 1.0f) * -0.75f / 29.0f + 1.0f; }

// An infinite driven value would make the fold loops alternate between +inf and -inf for ever.
// Such a value is folded as the largest finite float of its sign instead; NaN passes through.
inline float limitToFinite (float u) noexcept
{
    constexpr auto largest = std::numeric_limits<float>::max();
    return u > largest ? largest : (u < -largest ? -largest : u);
}

inline float softClipTanh (float x, float drive, float level) noexcept
{
    return juce::dsp::FastMathApproximations::tanh (drive * x) * level;
}

inline float arctangent (float x, float drive, float level) noexcept
{
    const auto scale = level * 0.63661975f;
    return std::atan ((drive * x) * scale);
}

inline float cubicClip (float x, float drive) noexcept
{
    const auto t = threshold (drive);
    auto u = x * drive;

    if (u > t)
        u = t;
    else if (u < -t)
        u = -t;

    const auto wide = static_cast<double> (u);
    // u is a widened float, so u * u is exact and u * u * u is the correctly rounded cube,
    // the same value std::pow (wide, 3.0) returns.
    return static_cast<float> (wide + wide * wide * wide * -0.3333333432674408);
}

inline float foldBetween (float u, float bound, float level) noexcept
{
    u = limitToFinite (u);

    while (u > bound || u < -bound)
    {
        if (u > bound)
            u = bound - (u - bound) * level;
        else
            u = -bound - (u + bound) * level;
    }

    return u;
}

inline float triangle (float x, float drive, float level) noexcept
{
    return foldBetween (x * drive, threshold (drive), level);
}

inline float sine (float x, float drive, float level) noexcept
{
    const auto u = foldBetween (drive * x, 1.0f, level);
    return static_cast<float> (std::sin (static_cast<double> (level * u) * 1.5707963267948966));
}

inline float blampSoftClip (float e) noexcept
{
    if (std::abs (e) < 1.0f)
        return ((-0.5f * e) * e + 1.5f) * e;

    return e > 0.0f ? 1.0f : -1.0f;
}

inline float blamp (float x, float drive, float level) noexcept
{
    // Limited like the folds, so that G = 0 holds an infinite peak at the threshold.
    const auto u = limitToFinite (x * drive);
    const auto t = juce::jlimit (0.1f, 1.0f, (std::abs (u) * -0.3f + 1.0f) * threshold (drive));

    if (u > t)
        return t - blampSoftClip ((u - t) * level);

    if (u < -t)
        return blampSoftClip ((u + t) * level) - t;

    return u;
}

// Any index outside 0 to 5 passes the sample through, undriven.
inline float apply (int type, float x, float drive, float level) noexcept
{
    switch (type)
    {
        case tanhCurve:        return softClipTanh (x, drive, level);
        case atanCurve:        return arctangent (x, drive, level);
        case cubicSoftClipper: return cubicClip (x, drive);
        case triangleFold:     return triangle (x, drive, level);
        case sineFold:         return sine (x, drive, level);
        case blampFold:        return blamp (x, drive, level);
        default:               return x;
    }
}
template <typename Curve>
void shapeEverySample (juce::dsp::AudioBlock<float>& block, Curve&& curve) noexcept
{
    const auto numSamples = block.getNumSamples();

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getChannelPointer (channel);

        for (size_t i = 0; i < numSamples; ++i)
            samples[i] = curve (samples[i]);
    }
}

// Runs one curve over a whole block. The curve is fixed for the block, so it is chosen once
// and each loop inlines its curve; the result equals apply() on every sample.
inline void shapeBlock (int type, juce::dsp::AudioBlock<float>& block, float drive, float level) noexcept
{
    switch (type)
    {
        case tanhCurve:
            shapeEverySample (block, [=] (float x) { return softClipTanh (x, drive, level); });
            break;
        case atanCurve:
            shapeEverySample (block, [=] (float x) { return arctangent (x, drive, level); });
            break;
        case cubicSoftClipper:
            shapeEverySample (block, [=] (float x) { return cubicClip (x, drive); });
            break;
        case triangleFold:
            shapeEverySample (block, [=] (float x) { return triangle (x, drive, level); });
            break;
        case sineFold:
            shapeEverySample (block, [=] (float x) { return sine (x, drive, level); });
            break;
        case blampFold:
            shapeEverySample (block, [=] (float x) { return blamp (x, drive, level); });
            break;
        default:
            break;
    }
}
} // namespace quorby::curves
