// The streamed spectrum: levels against a known sine, the whole band up to Nyquist, and the
// same result however the stream is cut into blocks.
#include "SpectrumAverager.h"

#include <gtest/gtest.h>

namespace
{
std::vector<float> sine (double frequency, double amplitude, double rate, int length)
{
    std::vector<float> samples ((size_t) length);

    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

    return samples;
}

std::pair<double, double> loudest (const plotter::Series& series)
{
    return *std::max_element (
        series.points.begin(), series.points.end(), [] (const auto& a, const auto& b) { return a.second < b.second; });
}
} // namespace

TEST (SpectrumAverager, ReadsASineAtItsLevelAndFrequencyUpToNyquist)
{
    struct Case
    {
        double rate, frequency, amplitude;
        int length;
    };

    // Long streams average many windows; one shorter than a window is analysed zero-padded. The
    // sines sit on bins, where the window's gain is its coherent gain.
    const auto onBin = [] (double rate, int bin) { return bin * rate / SpectrumAverager::size; };

    for (const auto& c : { Case { 48000.0, onBin (48000.0, 683), 0.5, 48000 * 5 },
                           Case { 44100.0, onBin (44100.0, 4681), 0.1, 44100 * 2 + 17 },
                           Case { 96000.0, onBin (96000.0, 10581), 1.0, 96000 },
                           Case { 48000.0, onBin (48000.0, 2048), 0.25, 20000 } })
    {
        SpectrumAverager averager (c.rate);
        const auto samples = sine (c.frequency, c.amplitude, c.rate, c.length);
        averager.push (samples.data(), (int) samples.size());
        const auto series = averager.series ("sine");

        const auto expectedWindows = juce::jmax (1, (c.length - SpectrumAverager::size) / SpectrumAverager::hop + 1);
        EXPECT_EQ (averager.windowsAnalysed(), expectedWindows) << c.length;
        EXPECT_DOUBLE_EQ (series.points.back().first, c.rate / 2.0);
        EXPECT_GT (series.points.front().first, 0.0);

        const auto [frequency, level] = loudest (series);
        EXPECT_NEAR (frequency, c.frequency, c.rate / SpectrumAverager::size) << c.frequency;

        // A shorter stream is zero-padded: its window holds less of the sine, and reads lower.
        if (c.length >= SpectrumAverager::size)
            EXPECT_NEAR (level, juce::Decibels::gainToDecibels (c.amplitude), 0.05) << c.frequency;
        else
            EXPECT_LT (level, juce::Decibels::gainToDecibels (c.amplitude)) << c.frequency;
    }
}

TEST (SpectrumAverager, BlockSizesDoNotChangeTheResult)
{
    const auto samples = sine (440.0, 0.3, 48000.0, 200000);
    SpectrumAverager whole (48000.0), pieces (48000.0);
    whole.push (samples.data(), (int) samples.size());

    for (size_t start = 0, step = 1; start < samples.size(); start += step, step = step * 3 % 4099 + 1)
        pieces.push (samples.data() + start, (int) std::min (step, samples.size() - start));

    EXPECT_EQ (whole.series ("a").points, pieces.series ("b").points);
}
