#include "SaturationCurves.h"
#include "support/ProcessorFixture.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

using namespace quorby::test;
namespace curves = quorby::curves;

namespace
{
// A prepared processor whose installed curve is evaluated at a chosen drive, level and index.
class CurveFixture : public testing::Test
{
protected:
    CurveFixture() { processor.prepareToPlay (48000.0, 64); }

    float curve (int type, float x, float drive = 3.0f, float level = 0.4f)
    {
        setPlain (processor, "saturationType", (float) type);
        processor.saturatorValue = drive;
        processor.outputValue = level;
        return processor.saturationCurve (x);
    }

    TarnhollowAudioProcessor processor;
};

constexpr float inputs[] = { -1.0f, -0.5f, 0.1f, 0.5f, 1.0f };
} // namespace

TEST_F (CurveFixture, ReproducesTheReferenceTableAtDefaultDriveAndLevel)
{
    const float expected[6][5] = {
        { -0.398f, -0.362f, 0.117f, 0.362f, 0.398f }, { -0.652f, -0.365f, 0.076f, 0.365f, 0.652f },
        { -0.664f, -0.664f, 0.291f, 0.664f, 0.664f }, { -0.128f, -0.728f, 0.300f, 0.728f, 0.128f },
        { -0.125f, -0.482f, 0.187f, 0.482f, 0.125f }, { -1.100f, -1.079f, 0.300f, -0.036f, -0.900f },
    };

    for (int type = 0; type < 6; ++type)
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR (curve (type, inputs[i]), expected[type][i], 0.0005f) << "curve " << type << " at " << inputs[i];
}

TEST_F (CurveFixture, RecordsTheIndexAndPassesOtherIndicesThrough)
{
    curve (4, 0.3f);
    EXPECT_EQ (processor.currentSaturationType, 4);

    // The index is read from the parameter, which only holds 0 to 5; the pass-through is what
    // any other index gives.
    for (const auto type : { -1, 6, 42 })
        for (const auto x : inputs)
            EXPECT_EQ (curves::apply (type, x, 30.0f, 0.6f), x);
}

TEST_F (CurveFixture, ZeroGivesZeroAndNaNGivesNaN)
{
    for (int type = 0; type < 6; ++type)
    {
        EXPECT_EQ (curve (type, 0.0f, 17.0f, 0.3f), 0.0f) << type;
        EXPECT_TRUE (std::isnan (curve (type, std::numeric_limits<float>::quiet_NaN(), 17.0f, 0.3f))) << type;
    }
}

TEST_F (CurveFixture, ZeroLevelSilencesClipsOrHoldsAsEachCurveDoes)
{
    for (const auto x : inputs)
    {
        EXPECT_EQ (curve (0, x, 3.0f, 0.0f), 0.0f);
        EXPECT_EQ (curve (1, x, 3.0f, 0.0f), 0.0f);
        EXPECT_EQ (curve (4, x, 3.0f, 0.0f), 0.0f);
        EXPECT_EQ (curve (2, x, 3.0f, 0.0f), curve (2, x, 3.0f, 0.4f));
    }

    const auto t = curves::threshold (3.0f);
    EXPECT_EQ (curve (3, 1.0f, 3.0f, 0.0f), t);
    EXPECT_EQ (curve (3, -1.0f, 3.0f, 0.0f), -t);
    EXPECT_EQ (curve (3, 0.1f, 3.0f, 0.0f), 0.1f * 3.0f);

    // Curve 5 holds a driven value beyond its level-dependent threshold at +t or -t.
    const auto t5 = juce::jlimit (0.1f, 1.0f, (3.0f * -0.3f + 1.0f) * t);
    EXPECT_EQ (curve (5, 1.0f, 3.0f, 0.0f), t5);
    EXPECT_EQ (curve (5, -1.0f, 3.0f, 0.0f), -t5);
}

TEST_F (CurveFixture, ThresholdSpansOneToAQuarter)
{
    EXPECT_EQ (curves::threshold (1.0f), 1.0f);
    EXPECT_EQ (curves::threshold (30.0f), 0.25f);
    EXPECT_NEAR (curves::threshold (3.0f), 1.0f - 1.5f / 29.0f, 1.0e-7f);
}

TEST_F (CurveFixture, CubicClipperHasAFlatPlateauBeyondTheBound)
{
    for (const auto drive : { 1.0f, 3.0f, 30.0f })
    {
        const auto t = curves::threshold (drive);
        const auto plateau = curve (2, (t + 0.01f) / drive, drive);
        EXPECT_NEAR (plateau, t - t * t * t / 3.0f, 1.0e-6f);

        for (const auto x : { 1.0f, 7.0f, 1.0e20f })
        {
            EXPECT_EQ (curve (2, x, drive), plateau);
            EXPECT_EQ (curve (2, -x, drive), -plateau);
        }
    }

    EXPECT_NEAR (curve (2, 5.0f, 1.0f), 2.0f / 3.0f, 1.0e-6f);
}

TEST_F (CurveFixture, TanhApproximationExceedsTheLevelAtHighDrive)
{
    EXPECT_NEAR (curve (0, 1.0f, 30.0f, 0.4f), 1.370f * 0.4f, 0.001f);
    EXPECT_GT (curve (0, 1.0f, 30.0f, 0.4f), 0.4f);
    EXPECT_NEAR (curves::softClipTanh (10.0f, 1.0f, 1.0f), 1.009f, 0.001f);
}

// The rational tanh's powers overflow single precision once |D x| passes about 3e5, which gave
// infinity or NaN. Beyond that the curve is D x G / 28, finite for every finite input; wherever the
// approximation is finite the curve keeps its bits. The per-sample curve and the block loop alike.
TEST_F (CurveFixture, TanhIsFiniteForEveryFiniteInputAndKeepsEveryFiniteValueOfTheApproximation)
{
    constexpr auto largest = std::numeric_limits<float>::max();
    constexpr float magnitudes[] = { 1.0e-40f, 0.5f,   1.0e4f, 1.06e4f, 1.1e4f,  2.0e4f, 1.0e5f,
                                     3.2e5f,   1.0e6f, 2.0e6f, 1.0e20f, 1.0e37f, largest };
    int beyondOverflow = 0;

    for (const auto drive : { 1.0f, 3.0f, 30.0f })
        for (const auto level : { 0.0f, 0.4f, 0.6f })
            for (const auto magnitude : magnitudes)
                for (const auto x : { magnitude, -magnitude })
                {
                    SCOPED_TRACE (testing::Message() << "x=" << x << " D=" << drive << " G=" << level);
                    const auto approximation = juce::dsp::FastMathApproximations::tanh (drive * x) * level;
                    const auto y = curve (curves::tanhCurve, x, drive, level);

                    float sample[] = { x };
                    float* channels[] = { sample };
                    juce::dsp::AudioBlock<float> block (channels, 1, 1);
                    curves::shapeBlock (curves::tanhCurve, block, drive, level);
                    EXPECT_EQ (std::bit_cast<std::uint32_t> (sample[0]), std::bit_cast<std::uint32_t> (y));

                    ASSERT_TRUE (std::isfinite (y));

                    if (std::isfinite (approximation))
                    {
                        EXPECT_EQ (std::bit_cast<std::uint32_t> (y), std::bit_cast<std::uint32_t> (approximation));
                    }
                    else
                    {
                        ++beyondOverflow;
                        const auto expected = (double) x * (double) drive * (double) level / 28.0;
                        EXPECT_NEAR (y, expected, std::abs (expected) * 1.0e-6);
                    }
                }

    // Sanity: the table reaches past the overflow at every drive.
    EXPECT_GE (beyondOverflow, 3 * 3 * 2 * 4);
}

TEST_F (CurveFixture, BlampFoldUsesTheThresholdFloorAndIsAsymmetric)
{
    // u = 3: (1 - 0.9) * T is below 0.1, so t is the floor 0.1.
    EXPECT_NEAR (curve (5, 1.0f), 0.1f - 1.0f, 1.0e-6f);
    EXPECT_NEAR (curve (5, -1.0f), -1.0f - 0.1f, 1.0e-6f);
    EXPECT_NE (curve (5, -1.0f), -curve (5, 1.0f));
}

TEST_F (CurveFixture, MatchesDoublePrecisionReferenceFormsBitForBit)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> sample (-3.0f, 3.0f), drive (1.0f, 30.0f), level (0.0f, 0.6f);

    for (int i = 0; i < 20000; ++i)
    {
        const auto x = sample (random), d = drive (random), g = level (random);

        auto u = x * d;
        const auto t = curves::threshold (d);
        u = u > t ? t : (u < -t ? -t : u);
        const auto cubic =
            static_cast<float> (static_cast<double> (u) + std::pow (static_cast<double> (u), 3.0) * -0.3333333432674408);
        EXPECT_EQ (curves::cubicClip (x, d), cubic);

        const auto folded = curves::foldBetween (d * x, 1.0f, g);
        const auto sine = static_cast<float> (std::sin (static_cast<double> (g * folded) * 1.5707963267948966));
        EXPECT_EQ (curves::sine (x, d, g), sine);
    }
}

//==============================================================================
TEST_F (CurveFixture, RandomInputsTerminateWithinEachCurvesBounds)
{
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_int_distribution<std::uint32_t> bits;

    // Finite inputs of every magnitude: plain audio, huge values, denormals, raw bit patterns.
    const auto randomInput = [&]
    {
        switch (bits (random) % 4)
        {
            case 0: return (unit (random) * 4.0f - 2.0f);
            case 1: return (unit (random) - 0.5f) * 1.0e30f;
            case 2: return (unit (random) - 0.5f) * 1.0e-38f;
            default:
            {
                auto x = std::bit_cast<float> (bits (random));
                return std::isfinite (x) ? x : 0.5f;
            }
        }
    };

    for (int i = 0; i < 60000; ++i)
    {
        const auto x = randomInput();
        const auto d = 1.0f + 29.0f * unit (random);
        const auto g = 0.6f * unit (random);
        const auto t = curves::threshold (d);
        const auto type = i % 6;
        const auto y = curve (type, x, d, g);
        const auto u = x * d;

        SCOPED_TRACE (testing::Message() << "curve " << type << " x=" << x << " D=" << d << " G=" << g);

        switch (type)
        {
            case 0:
                EXPECT_TRUE (std::isfinite (y));
                EXPECT_LE (std::abs (y), g * (1.0f + std::abs (u) / 28.0f) * 1.000001f + 1.0e-6f);
                EXPECT_GE (y * x, 0.0f);
                break;
            case 1: EXPECT_LE (std::abs (y), 1.5707964f); break;
            case 2: EXPECT_LE (std::abs (y), t - t * t * t / 3.0f + 1.0e-6f); break;
            case 3: EXPECT_LE (std::abs (y), t); break;
            case 4: EXPECT_LE (std::abs (y), std::sin (g * 1.5707964f) + 1.0e-6f); break;
            case 5:
                EXPECT_LE (y, 1.0f);
                EXPECT_GE (y, -2.0f);
                break;
            default: break;
        }
    }
}

TEST_F (CurveFixture, InfiniteInputsReturn)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();

    for (int type = 0; type < 6; ++type)
        for (const auto level : { 0.0f, 0.3f, 0.6f })
            for (const auto x : { inf, -inf })
            {
                const auto y = curve (type, x, 30.0f, level);

                if (type == 3)
                {
                    EXPECT_LE (std::abs (y), curves::threshold (30.0f));
                }
                else if (type == 4)
                {
                    EXPECT_LE (std::abs (y), 1.0f);
                }
                else if (type == 5)
                {
                    EXPECT_TRUE (std::isfinite (y)) << level;
                }
            }

    // Found by fuzzing: outside the parameter's range (G >= 1, or a drive past 30 that makes the
    // bound negative) the fold would never settle; it still returns, held at the bound.
    EXPECT_EQ (curves::foldBetween (5.0f, 1.0f, 1.0f), 1.0f);
    EXPECT_LE (std::abs (curves::triangle (0.9f, 3.0f, 1.5f)), curves::threshold (3.0f));
    juce::ignoreUnused (curves::apply (curves::triangleFold, 0.5f, 1000.0f, 0.3f));

    // An overflowing product folds like the largest finite value.
    EXPECT_EQ (curve (3, 3.0e38f, 30.0f, 0.5f), curve (3, inf, 30.0f, 0.5f));
}

TEST_F (CurveFixture, BlockLoopEqualsTheInstalledCurveOnEverySample)
{
    std::mt19937 random (99);
    std::uniform_real_distribution<float> sample (-2.0f, 2.0f);
    constexpr size_t numSamples = 8192;

    const auto ulpDistance = [] (float a, float b)
    {
        const auto ordered = [] (float f)
        {
            const auto bits = std::bit_cast<std::int32_t> (f);
            return bits < 0 ? std::int64_t { std::numeric_limits<std::int32_t>::min() } - bits : std::int64_t { bits };
        };
        return std::isnan (a) && std::isnan (b) ? 0 : std::abs (ordered (a) - ordered (b));
    };
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr float specials[] = { inf, -inf, std::numeric_limits<float>::quiet_NaN(), 3.0e38f, -1.0e-40f };

    for (int type = 0; type < 7; ++type)
    {
        std::int64_t worst = 0;
        size_t differing = 0;

        // In range, then outside it, where the loops fall back to the plain forms: a level above
        // 1 or beyond the sine series' limit, a negative level, and a drive whose bound is negative.
        for (const auto& [drive, level] : { std::pair { 1.0f, 0.0f },
                                            { 3.0f, 0.4f },
                                            { 30.0f, 0.6f },
                                            { 11.3f, 0.17f },
                                            { 1.7f, 0.6f },
                                            { 3.0f, 1.5f },
                                            { 2.0f, 0.8f },
                                            { 2.0f, -0.5f },
                                            { 45.0f, 0.3f } })
        {
            juce::AudioBuffer<float> buffer (2, (int) numSamples);

            for (int c = 0; c < 2; ++c)
                for (size_t i = 0; i < numSamples; ++i)
                    buffer.setSample (c,
                                      (int) i,
                                      i % 1009 == 0 ? specials[(i / 1009) % std::size (specials)]
                                                    : sample (random) * (i % 7 == 0 ? 100.0f : 1.0f));

            juce::AudioBuffer<float> reference (buffer);
            juce::dsp::AudioBlock<float> block (buffer);
            curves::shapeBlock (type, block, drive, level);

            processor.saturatorValue = drive;
            processor.outputValue = level;
            processor.parameters.getParameter ("saturationType")->setValueNotifyingHost (type < 6 ? (float) type / 5.0f : 0.0f);

            for (int c = 0; c < 2; ++c)
                for (size_t i = 0; i < numSamples; ++i)
                {
                    const auto x = reference.getSample (c, (int) i);
                    const auto expected = type < 6 ? processor.saturationCurve (x) : x;
                    const auto distance = ulpDistance (buffer.getSample (c, (int) i), expected);
                    worst = std::max (worst, distance);
                    differing += distance != 0 ? 1 : 0;
                }
        }

        std::cout << "curve " << type << ": block loop vs installed curve, worst " << worst << " ulp, " << differing
                  << " samples differ\n";

        // The arctangent is a vectorisable form of the same precision; everything else is exact.
        EXPECT_LE (worst, type == curves::atanCurve ? 3 : 0) << "curve " << type;
    }
}

// Found by fuzzing: at a level this close to 1 the fold of a huge value needs more reflections
// than the bound allows, and the block loop, which takes two before its fallback, gave that
// fallback a fresh count. Both must stop after the same number of reflections.
TEST (BlockLoop, StopsTheFoldWhereThePerSampleCurveStops)
{
    for (const auto& [drive, level] : { std::pair { 30.0625f, 0.94375f }, { 3.0f, 0.999f }, { 1.0f, 1.0f } })
    {
        float samples[] = { 4.39006e24f, -4.835703e24f, 3.0e38f, 1.0e10f, 0.2f };
        float* channels[] = { samples };
        juce::dsp::AudioBlock<float> block (channels, 1, std::size (samples));
        const auto expected = [&]
        {
            std::array<float, std::size (samples)> result {};

            for (size_t i = 0; i < result.size(); ++i)
                result[i] = curves::triangle (samples[i], drive, level);

            return result;
        }();

        curves::shapeBlock (curves::triangleFold, block, drive, level);

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (samples[i], expected[i]) << "drive " << drive << ", level " << level << ", sample " << i;
    }
}

TEST (SineSeries, EqualsTheLibrarySineForInRangeArguments)
{
    // The argument is G * u (|G| <= 0.6, |u| <= 1) times pi/2. Every float in [0, 0.6] has been
    // checked once; this samples every 5th of them (the series is odd, like the sine).
    std::int64_t checked = 0, differing = 0;

    for (auto bits = std::bit_cast<std::uint32_t> (0.0f); bits <= std::bit_cast<std::uint32_t> (curves::sineSeriesLevelLimit);
         bits += 5)
    {
        const auto argument = static_cast<double> (std::bit_cast<float> (bits)) * 1.5707963267948966;
        differing += static_cast<float> (curves::sineSeries (argument)) != static_cast<float> (std::sin (argument)) ? 1 : 0;
        ++checked;
    }

    EXPECT_GT (checked, 200'000'000);
    EXPECT_EQ (differing, 0);
}
