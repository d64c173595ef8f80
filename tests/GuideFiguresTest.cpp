// The figures docs/guide.md quotes, measured on the processor with the analysis scripts/guide.sh
// uses: a change of sound that would make the guide wrong fails here. The expected values are the
// guide's (docs/guide/figures.md has them to more places), each with the tolerance stated beside it.
#include "AveragedSpectrum.h"
#include "MagnitudeResponse.h"
#include "ProcessorRun.h"
#include "SwitchProbe.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace
{
using testSignals::fromSettle;

std::vector<float> impulseResponse (float oversamplingIndex, float dryWet)
{
    ProcessorRun run;
    run.set ("oversampling", oversamplingIndex);
    run.set ("drywet", dryWet);
    return fromSettle (run.process (testSignals::impulse (testSignals::settle + MagnitudeResponse::size)));
}

MagnitudeResponse responseAt (float oversamplingIndex, float dryWet)
{
    return { impulseResponse (oversamplingIndex, dryWet), testSignals::impulseLevel, testSignals::sampleRate };
}

struct NotchCase
{
    float oversamplingIndex;
    double threeDbDownKilohertz;         // where the response first falls 3 dB below its 100 Hz gain
    std::vector<double> quotedKilohertz; // every notch from 1 to 20 kHz, from the lowest up
};

constexpr double notchDepthDb = -20.0, depthTolerance = 1.0, frequencyTolerance = 0.02;
} // namespace

// "Mixing": at the default settings the mix combs the treble at 2x and above, 20 dB deep; 1x has
// no notch deeper than 10 dB. Frequencies (of the notches and of the first 3 dB of loss) within 2 %,
// depths within 1 dB.
TEST (GuideFigures, NotchesAtTheDefaultSettings)
{
    const NotchCase cases[] = {
        { 0.0f, 17.1, {} }, { 1.0f, 2.9, { 5.7, 15.0 } }, { 2.0f, 2.0, { 4.0, 11.7, 18.0 } }, { 3.0f, 2.0, { 4.0, 11.3, 17.3 } }
    };

    for (const auto& expected : cases)
    {
        SCOPED_TRACE ("factor index " + std::to_string (expected.oversamplingIndex));
        const auto response = responseAt (expected.oversamplingIndex, 0.5f);
        const auto threeDbDown = response.gainDb (100.0) - 3.0, edge = expected.threeDbDownKilohertz * 1000.0;
        EXPECT_GT (response.gainDb (edge * (1.0 - frequencyTolerance)), threeDbDown);
        EXPECT_LT (response.gainDb (edge * (1.0 + frequencyTolerance)), threeDbDown);

        const auto notches = response.notches (1000.0, 20000.0, -10.0);
        ASSERT_EQ (notches.size(), expected.quotedKilohertz.size());

        for (size_t i = 0; i < notches.size(); ++i)
        {
            EXPECT_NEAR (
                notches[i].frequency / 1000.0, expected.quotedKilohertz[i], expected.quotedKilohertz[i] * frequencyTolerance);
            EXPECT_NEAR (notches[i].depthDb, notchDepthDb, depthTolerance);
        }
    }
}

// "Mixing": at full wet the response is flat, so the notches come from the mix alone.
TEST (GuideFigures, FullWetHasNoNotch)
{
    for (auto index = 0.0f; index < 4.0f; index += 1.0f)
        EXPECT_TRUE (responseAt (index, 1.0f).notches (1000.0, 20000.0, -10.0).empty()) << "factor index " << index;
}

// "Mixing": blended in the host at equal levels, the plug-in at full wet combs the treble just as
// the mix does, unless the dry track is delayed by the wet delay; then the response from 20 Hz to
// 16 kHz varies by no more than the quoted spread. Depths and spreads within 0.2 dB.
TEST (GuideFigures, HostBlendIsFlatOnlyWithTheDryTrackDelayed)
{
    const std::array<size_t, 3> wetDelay { 5, 6, 7 };
    const std::array<double, 3> quotedSpreadDb { 0.6, 0.8, 1.0 };

    for (size_t i = 0; i < wetDelay.size(); ++i)
    {
        SCOPED_TRACE ("factor index " + std::to_string (i + 1));
        const auto wet = impulseResponse ((float) (i + 1), 1.0f);
        const auto blend = [&] (size_t dryDelay)
        {
            auto response = wet;
            response[dryDelay] += testSignals::impulseLevel;
            return MagnitudeResponse (response, testSignals::impulseLevel, testSignals::sampleRate).gainRange (20.0, 16000.0);
        };

        EXPECT_NEAR (blend (0).first, -14.0, 0.2);
        const auto [lowest, highest] = blend (wetDelay[i]);
        EXPECT_NEAR (highest - lowest, quotedSpreadDb[i], 0.2);
    }
}

// "Oversampling": what a 7 kHz sine at drive 30 leaves between its harmonics, within 1.5 dB.
TEST (GuideFigures, AliasingPerFactor)
{
    const std::array<double, 4> quotedDb { -12.4, -19.7, -33.7, -59.1 };

    for (size_t index = 0; index < quotedDb.size(); ++index)
    {
        ProcessorRun run;
        run.set ("oversampling", (float) index);
        run.set ("saturator", 30.0f);
        run.set ("drywet", 1.0f);
        const AveragedSpectrum spectrum (fromSettle (run.process (testSignals::sine (7000.0, 0.5f, 2.0))),
                                         testSignals::sampleRate);
        EXPECT_NEAR (spectrum.nonHarmonicShareDb (7000.0), quotedDb[index], 1.5) << "factor index " << index;
    }
}

// "Latency and switching": no reported latency, and the wet impulse peaks this many samples late.
TEST (GuideFigures, WetPathDelayPerFactor)
{
    const std::array<size_t, 4> quotedSamples { 1, 5, 6, 7 };

    for (size_t index = 0; index < quotedSamples.size(); ++index)
    {
        ProcessorRun run;
        run.set ("oversampling", (float) index);
        run.set ("drywet", 1.0f);
        const auto response = fromSettle (run.process (testSignals::impulse (testSignals::settle + 1024)));
        const auto peak =
            std::max_element (response.begin(), response.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });

        EXPECT_EQ ((size_t) (peak - response.begin()), quotedSamples[index]) << "factor index " << index;
        EXPECT_EQ (run.reportedLatency(), 0);
    }
}

// "Latency and switching": the block after a change of curve is the dry signal times (1 - mix),
// exactly, and the steps at its edges are the ones the guide quotes (within 0.02).
TEST (GuideFigures, BlockAfterAChangeOfCurve)
{
    struct Case
    {
        float dryWet;
        double stepAtSwitch, stepElsewhere;
    };

    for (const auto& expected : { Case { 0.5f, 0.16, 0.03 }, Case { 1.0f, 0.33, 0.05 } })
    {
        SCOPED_TRACE ("Dry/Wet " + std::to_string (expected.dryWet));
        const auto whole = switchProbe::runWhole (expected.dryWet);
        const auto first = (size_t) (switchProbe::changeBlock * testSignals::blockSize);

        for (auto i = first; i < first + testSignals::blockSize; ++i)
            ASSERT_EQ (whole.output[i], whole.input[i] * (1.0f - expected.dryWet)) << "sample " << i;

        const auto probe = switchProbe::run (expected.dryWet);
        EXPECT_NEAR (probe.largestStepAtSwitch, expected.stepAtSwitch, 0.02);
        EXPECT_NEAR (probe.largestStepElsewhere, expected.stepElsewhere, 0.02);
    }
}

// "The six curves": the output ranges and folds the guide's one-line descriptions rest on, for a
// ramp from -1 to +1 at 1x and full wet (within 0.01).
TEST (GuideFigures, CurveRanges)
{
    struct Case
    {
        float type, drive, output, lowest, highest;
    };

    // The ranges the guide quotes, curve by curve.
    const Case cases[] = {
        { 0, 3, 0.4f, -0.398f, 0.398f }, { 0, 30, 0.4f, -0.548f, 0.548f }, // past the Output level
        { 1, 3, 0.1f, -0.189f, 0.189f }, { 1, 3, 0.6f, -0.853f, 0.853f },  { 1, 30, 0.4f, -1.441f, 1.441f },
        { 2, 1, 0.4f, -0.667f, 0.667f }, { 2, 30, 0.4f, -0.245f, 0.245f }, { 3, 1, 0.4f, -1.0f, 1.0f },
        { 3, 3, 0.1f, -0.948f, 0.948f }, { 3, 3, 0.6f, -0.948f, 0.948f },  { 3, 30, 0.4f, -0.25f, 0.25f },
        { 4, 3, 0.1f, -0.156f, 0.156f }, { 4, 3, 0.6f, -0.809f, 0.809f },  { 4, 30, 0.4f, -0.588f, 0.588f },
        { 5, 3, 0.4f, -1.239f, 0.738f }, // lopsided
    };

    for (const auto& expected : cases)
    {
        SCOPED_TRACE ("type " + std::to_string (expected.type) + ", drive " + std::to_string (expected.drive) + ", output " +
                      std::to_string (expected.output));
        ProcessorRun run;
        run.set ("oversampling", 0.0f);
        run.set ("drywet", 1.0f);
        run.set ("saturationType", expected.type);
        run.set ("saturator", expected.drive);
        run.set ("output", expected.output);
        const auto output = fromSettle (run.process (testSignals::ramp()));
        const auto [lowest, highest] = std::minmax_element (output.begin(), output.end());

        EXPECT_NEAR (*lowest, expected.lowest, 0.01f);
        EXPECT_NEAR (*highest, expected.highest, 0.01f);
    }
}

// "The six curves": Output leaves Medium Clip alone; the harmonics of a 100 Hz sine at -6 dBFS
// through the default settings (within 1 dB), of which only Hard Fold's include even ones, with a
// DC offset (within 0.01 of full scale).
TEST (GuideFigures, MediumClipIgnoresOutputAndHarmonicsAtTheDefaults)
{
    const auto mediumClipAt = [] (float output)
    {
        ProcessorRun run;
        run.set ("saturationType", 2.0f);
        run.set ("output", output);
        return run.process (testSignals::sine (100.0, 0.5f, 0.5));
    };
    EXPECT_EQ (mediumClipAt (0.1f), mediumClipAt (0.6f));

    struct Case
    {
        float type;
        double secondDb, thirdDb, offset; // a second harmonic of 0 dB means none (below -120 dBFS)
    };

    const Case cases[] = { { 0, 0, -32.4, 0 }, { 1, 0, -53.7, 0 }, { 2, 0, -21.1, 0 },
                           { 3, 0, -17.8, 0 }, { 4, 0, -22.7, 0 }, { 5, -16.9, -17.7, -0.125 } };

    for (const auto& expected : cases)
    {
        SCOPED_TRACE ("type " + std::to_string (expected.type));
        ProcessorRun run;
        run.set ("saturationType", expected.type);
        const auto output = fromSettle (run.process (testSignals::sine (100.0, 0.5f, 1.5)));
        const AveragedSpectrum spectrum (output, testSignals::sampleRate);
        const auto mean = std::accumulate (output.begin(), output.end(), 0.0) / (double) output.size();

        if (expected.secondDb == 0.0)
            EXPECT_LT (spectrum.peakLevelDb (200.0), -120.0);
        else
            EXPECT_NEAR (spectrum.peakLevelDb (200.0), expected.secondDb, 1.0);

        EXPECT_NEAR (spectrum.peakLevelDb (300.0), expected.thirdDb, 1.0);
        EXPECT_NEAR (mean, expected.offset, 0.01);
    }
}
