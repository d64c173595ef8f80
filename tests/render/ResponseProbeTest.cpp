// The response plot's data, measured through the built bundle as quorby-render measures it.
#include "ResponseProbe.h"
#include "HostedQuorby.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;

struct ResponseProbeTest : testing::Test
{
    void SetUp() override { ASSERT_EQ (host.load (juce::File (QUORBY_VST3_BUNDLE), rate, 512, 2), ""); }

    HostedQuorby host;
};

// The gain in dB at the measured frequency nearest to `frequency`.
double gainAt (const plotter::Series& series, double frequency)
{
    return std::min_element (series.points.begin(),
                             series.points.end(),
                             [frequency] (const auto& a, const auto& b)
                             { return std::abs (a.first - frequency) < std::abs (b.first - frequency); })
        ->second;
}

std::pair<double, double> rangeBetween (const plotter::Series& series, double from, double to)
{
    auto low = 1.0e9, high = -1.0e9;

    for (const auto& [frequency, gain] : series.points)
        if (frequency >= from && frequency <= to)
        {
            low = std::min (low, gain);
            high = std::max (high, gain);
        }

    return { low, high };
}
} // namespace

TEST_F (ResponseProbeTest, AtFullWetItIsFlatAtEveryFactorOffsetByTheCurvesSmallSignalGain)
{
    struct Case
    {
        const char* curve;
        double smallSignalGain; // the slope at zero of the curve at drive 3, level 0.4
    };

    for (const auto& c : { Case { "tanh", 3.0 * 0.4 }, Case { "triangle wavefolding", 3.0 }, Case { "cubic soft clipper", 3.0 } })
    {
        ASSERT_EQ (host.set ("saturationType", c.curve), "");
        ASSERT_EQ (host.set ("drywet", "1"), "");
        const auto responses = responseProbe::measure (host, rate, 512);
        ASSERT_EQ (responses.size(), 4u);

        for (const auto& response : responses)
        {
            EXPECT_NEAR (response.points.front().first, 20.0, 1.0);
            EXPECT_NEAR (response.points.back().first, rate / 2.0, 1.0);
            const auto [low, high] = rangeBetween (response, 20.0, 10000.0);
            const auto offset = juce::Decibels::gainToDecibels (c.smallSignalGain);
            EXPECT_NEAR (low, offset, 0.5) << c.curve << " at " << response.title;
            EXPECT_NEAR (high, offset, 0.5) << c.curve << " at " << response.title;
        }
    }
}

TEST_F (ResponseProbeTest, AtTheDefaultMixTheUndelayedDryPathNotchesAbove1x)
{
    const auto responses = responseProbe::measure (host, rate, 512);
    ASSERT_EQ (responses.size(), 4u);

    // Dry at 0.5 plus wet at 0.5 x 1.2 sum to 1.1 where they are in phase and to 0.1 where the
    // oversampler's delay turns the wet path half a cycle: a notch about 21 dB deep.
    const auto inPhase = juce::Decibels::gainToDecibels (1.1);

    for (const auto& response : responses)
    {
        EXPECT_NEAR (gainAt (response, 100.0), inPhase, 0.2) << response.title;
        const auto [low, high] = rangeBetween (response, 1000.0, 20000.0);

        // Without oversampling only the low-pass near Nyquist turns the wet path far enough.
        if (response.title == "1x")
            EXPECT_GT (rangeBetween (response, 20.0, 15000.0).first, inPhase - 3.0) << "no notch at 1x";
        else
            EXPECT_LT (low, inPhase - 15.0) << response.title;

        EXPECT_LT (high, inPhase + 0.5) << response.title;
    }

    // The state the probe found is the state it leaves.
    EXPECT_EQ (host.instance().getParameters()[4]->getCurrentValueAsText(), "2x");
}
