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
inline float threshold (float drive) noexcept
{
    return (drive - 1.0f) * -0.75f / 29.0f + 1.0f;
}

// An infinite driven value would make the fold loops alternate between +inf and -inf for ever.
// Such a value is folded as the largest finite float of its sign instead; NaN passes through.
inline float limitToFinite (float u) noexcept
{
    constexpr auto largest = std::numeric_limits<float>::max();
    return u > largest ? largest : (u < -largest ? -largest : u);
}

// The rational approximation's powers overflow single precision once |D x| passes about 3e5, where
// it would give infinity or NaN. There its value is D x / 28 to far within a float's precision, so
// that is taken instead, scaled by the level first so that no product overflows; wherever the
// approximation is finite its result stands, bit for bit.
inline float softClipTanh (float x, float drive, float level) noexcept
{
    const auto shaped = juce::dsp::FastMathApproximations::tanh (drive * x) * level;
    const auto beyondOverflow = x * ((drive * level) * (1.0f / 28.0f));
    return std::abs (shaped) <= std::numeric_limits<float>::max() ? shaped : beyondOverflow;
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

// One reflection at the bound, if the value lies beyond it.
inline float reflectOnce (float u, float bound, float level) noexcept
{
    // Both candidates are computed up front so that the choice compiles to selects.
    const auto fromAbove = bound - (u - bound) * level;
    const auto fromBelow = -bound - (u + bound) * level;
    return u > bound ? fromAbove : (u < -bound ? fromBelow : u);
}

// With the level inside its range (below 1) each reflection shrinks the excess, and even the
// largest float is folded in under 200 steps. A level of 1 or more would never settle, so the
// reflections are bounded and whatever is still outside is held at the bound.
constexpr int maxFoldSteps = 1000;

// `steps` is what is left of the bound, for a caller that has already taken some reflections.
inline float foldBetween (float u, float bound, float level, int steps = maxFoldSteps) noexcept
{
    u = limitToFinite (u);

    for (int step = 0; step < steps && (u > bound || u < -bound); ++step)
        u = reflectOnce (u, bound, level);

    return u > bound ? bound : (u < -bound ? -bound : u);
}

inline float triangle (float x, float drive, float level) noexcept
{
    return foldBetween (x * drive, threshold (drive), level);
}

// The sine of the folded value, in double precision as specified.
inline float sineOfFolded (float u, float level) noexcept
{
    return static_cast<float> (std::sin (static_cast<double> (level * u) * 1.5707963267948966));
}

inline float sine (float x, float drive, float level) noexcept
{
    return sineOfFolded (foldBetween (drive * x, 1.0f, level), level);
}

// Written with selects rather than branches so that block loops over it vectorise.
inline float blampSoftClip (float e) noexcept
{
    const auto cubic = ((-0.5f * e) * e + 1.5f) * e;
    return std::abs (e) < 1.0f ? cubic : (e > 0.0f ? 1.0f : -1.0f);
}

inline float blamp (float x, float drive, float level) noexcept
{
    // Limited like the folds, so that G = 0 holds an infinite peak at the threshold.
    const auto u = limitToFinite (x * drive);
    const auto t = juce::jlimit (0.1f, 1.0f, (std::abs (u) * -0.3f + 1.0f) * threshold (drive));
    const auto above = t - blampSoftClip ((u - t) * level);
    const auto below = blampSoftClip ((u + t) * level) - t;
    return u > t ? above : (u < -t ? below : u);
}

// Any index outside 0 to 5 passes the sample through, undriven.
inline float apply (int type, float x, float drive, float level) noexcept
{
    switch (type)
    {
        case tanhCurve: return softClipTanh (x, drive, level);
        case atanCurve: return arctangent (x, drive, level);
        case cubicSoftClipper: return cubicClip (x, drive);
        case triangleFold: return triangle (x, drive, level);
        case sineFold: return sine (x, drive, level);
        case blampFold: return blamp (x, drive, level);
        default: return x;
    }
}
//==============================================================================
// Vectorisable stand-ins for the two library calls whose scalar form dominates the block loops.

// Single-precision arctangent: range reduction to |x| <= tan(pi/8) and a degree-9 odd polynomial
// (the classic Cephes coefficients). Checked against std::atan (float) on every float: at most
// 3 ulp apart. NaN stays NaN.
inline float atanVectorisable (float x) noexcept
{
    const auto a = std::abs (x);
    const auto large = a > 2.4142135623730950f;
    const auto medium = a > 0.4142135623730950f;
    const auto inverse = -1.0f / a;
    const auto shifted = (a - 1.0f) / (a + 1.0f);
    const auto reduced = large ? inverse : (medium ? shifted : a);
    const auto offset = large ? 1.5707963267948966f : (medium ? 0.7853981633974483f : 0.0f);
    const auto z = reduced * reduced;
    const auto poly =
        (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) * z * reduced + reduced;
    const auto result = offset + poly;
    return x < 0.0f ? -result : result;
}

// The largest |G| for which sineSeries stands in for the library sine: the parameter's maximum.
constexpr float sineSeriesLevelLimit = 0.6f;

// Double-precision sine for |x| <= 0.3 pi, the argument range of the sine fold while |G| <= 0.6:
// the odd Taylor series to x^15. Every float G * u in that range has been checked: narrowed to
// float, the result equals the narrowed library sine on all of them.
inline double sineSeries (double x) noexcept
{
    const auto z = x * x;
    auto sum = 1.0 / 1307674368000.0;   // 1/15!
    sum = 1.0 / 6227020800.0 - sum * z; // 1/13!
    sum = 1.0 / 39916800.0 - sum * z;   // 1/11!
    sum = 1.0 / 362880.0 - sum * z;     // 1/9!
    sum = 1.0 / 5040.0 - sum * z;       // 1/7!
    sum = 1.0 / 120.0 - sum * z;        // 1/5!
    sum = 1.0 / 6.0 - sum * z;          // 1/3!
    return x - x * z * sum;
}

//==============================================================================
// Runs one curve over a whole block. The curve is fixed for the block, so it is chosen once and
// each loop inlines its curve in a form the compiler can vectorise. Equal to apply() on every
// sample, but for the arctangent, whose vectorisable form may differ from the library's by a few
// units in the last place.
void shapeBlock (int type, juce::dsp::AudioBlock<float>& block, float drive, float level) noexcept;
} // namespace quorby::curves
