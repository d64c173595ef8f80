#include "SaturationCurves.h"

#include <cstdint>

// The block loops are also compiled for AVX2 and picked at load time on processors that have it.
// AVX2 brings no fused multiply-add, and contraction is off for this file, so every clone rounds
// exactly like the scalar curves.
#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__))
#define QUORBY_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default"), flatten))
#else
#define QUORBY_VECTOR_CLONES
#endif

namespace quorby::curves
{
namespace
{
template <typename Curve> void shapeEachSample (float* samples, size_t numSamples, Curve&& curve) noexcept
{
    for (size_t i = 0; i < numSamples; ++i)
        samples[i] = curve (samples[i]);
}

// reflectOnce written on the magnitude, which takes fewer vector operations. Equal to it for a
// bound of 0 or more: negation, and multiplying by +-1, are exact.
inline float reflectMagnitude (float u, float bound, float level) noexcept
{
    const auto magnitude = std::abs (u);
    const auto reflected = std::copysign (1.0f, u) * (bound - (magnitude - bound) * level);
    return magnitude > bound ? reflected : u;
}

// The folds' loops cannot vectorise: take two reflections for every sample with selects, then
// finish, sample by sample, the rare values that need more. With a bound of 0 or more and
// |level| <= 1 each reflection stays finite and no larger than the value it reflects, so the
// result is the loop's exactly; any other setting runs the loop on every sample.
void foldChannel (float* samples, size_t numSamples, float drive, float bound, float level) noexcept
{
    if (! (bound >= 0.0f && std::abs (level) <= 1.0f))
    {
        shapeEachSample (samples, numSamples, [=] (float x) { return foldBetween (x * drive, bound, level); });
        return;
    }

    std::uint32_t outside = 0;

    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto u = limitToFinite (samples[i] * drive);
        const auto folded = reflectMagnitude (reflectMagnitude (u, bound, level), bound, level);
        outside |= static_cast<std::uint32_t> (std::abs (folded) > bound);
        samples[i] = folded;
    }

    // A value still outside has taken both reflections; it may take only what is left of the
    // bound, or the two loops would disagree where the bound is reached.
    if (outside != 0)
        shapeEachSample (samples, numSamples, [=] (float u) { return foldBetween (u, bound, level, maxFoldSteps - 2); });
}

// blamp() with one soft clip instead of two: beyond either side of the threshold the excess has
// the same magnitude, and the two results differ only in sign, so both come from |u| exactly.
inline float blampMagnitude (float x, float drive, float level, float bound) noexcept
{
    const auto u = limitToFinite (x * drive);
    const auto sign = std::copysign (1.0f, u);
    const auto magnitude = std::abs (u);
    const auto t = juce::jlimit (0.1f, 1.0f, (magnitude * -0.3f + 1.0f) * bound);
    const auto clipped = blampSoftClip (((magnitude - t) * level) * sign);
    return magnitude > t ? (t - clipped) * sign : u;
}

void shapeChannel (int type, float* samples, size_t numSamples, float drive, float level) noexcept
{
    switch (type)
    {
        case tanhCurve: shapeEachSample (samples, numSamples, [=] (float x) { return softClipTanh (x, drive, level); }); break;
        case atanCurve:
        {
            const auto scale = level * 0.63661975f;
            shapeEachSample (samples, numSamples, [=] (float x) { return atanVectorisable ((drive * x) * scale); });
            break;
        }
        case cubicSoftClipper: shapeEachSample (samples, numSamples, [=] (float x) { return cubicClip (x, drive); }); break;
        case triangleFold: foldChannel (samples, numSamples, drive, threshold (drive), level); break;
        case sineFold:
            foldChannel (samples, numSamples, drive, 1.0f, level);

            if (std::abs (level) <= sineSeriesLevelLimit)
                shapeEachSample (
                    samples,
                    numSamples,
                    [=] (float u)
                    { return static_cast<float> (sineSeries (static_cast<double> (level * u) * 1.5707963267948966)); });
            else
                shapeEachSample (samples, numSamples, [=] (float u) { return sineOfFolded (u, level); });
            break;
        case blampFold:
        {
            const auto bound = threshold (drive);
            shapeEachSample (samples, numSamples, [=] (float x) { return blampMagnitude (x, drive, level, bound); });
            break;
        }
        default: break;
    }
}
} // namespace

QUORBY_VECTOR_CLONES void shapeBlock (int type, juce::dsp::AudioBlock<float>& block, float drive, float level) noexcept
{
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        shapeChannel (type, block.getChannelPointer (channel), block.getNumSamples(), drive, level);
}
} // namespace quorby::curves
