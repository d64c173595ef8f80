#include "Plotter.h"

#include <juce_dsp/juce_dsp.h>

namespace plotter
{
juce::String plot (const juce::File& png,
                   const juce::String& title,
                   const juce::String& xLabel,
                   const juce::String& yLabel,
                   const std::vector<Series>& series,
                   bool logX)
{
    const auto gnuplot = juce::File ("/usr/bin/gnuplot");

    if (! gnuplot.existsAsFile())
        return "cannot draw " + png.getFileName() + ": gnuplot is not installed (apt-get install gnuplot-nox)";

    // gnuplot only ever sees paths of our own making; the result is moved to `png` afterwards.
    const juce::TemporaryFile data (".dat"), script (".gp"), image (".png");
    juce::String rows, plots;

    for (size_t s = 0; s < series.size(); ++s)
    {
        for (const auto& [x, y] : series[s].points)
            rows << juce::String (x, 6) << " " << juce::String (y, 6) << "\n";

        rows << "\n\n";
        plots << (s == 0 ? "" : ", ") << "'" << data.getFile().getFullPathName() << "' index " << (int) s
              << " with lines lw 2 title '" << series[s].title << "'";
    }

    data.getFile().replaceWithText (rows);
    script.getFile().replaceWithText ("set terminal pngcairo size 1000,600 noenhanced\nset output '" +
                                      image.getFile().getFullPathName() + "'\nset title '" + title + "'\nset xlabel '" + xLabel +
                                      "'\nset ylabel '" + yLabel + "'\nset grid\n" +
                                      (logX ? "set logscale x\nset xrange [20:*]\n" : "") + "plot " + plots + "\n");

    juce::ChildProcess process;

    if (! process.start (juce::StringArray { gnuplot.getFullPathName(), script.getFile().getFullPathName() }))
        return "cannot run gnuplot";

    const auto messages = process.readAllProcessOutput();

    if (process.getExitCode() != 0 || ! image.getFile().existsAsFile())
        return "gnuplot failed: " + messages.upToFirstOccurrenceOf ("\n", false, false);

    if (! image.getFile().copyFileTo (png))
        return "cannot write " + png.getFullPathName();

    return {};
}

Series spectrum (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::String& title)
{
    constexpr int order = 15, size = 1 << order;
    std::vector<float> data (2 * size, 0.0f);
    const auto available = juce::jmin (size, audio.getNumSamples());
    const auto start = juce::jmax (0, audio.getNumSamples() - size) / 2;
    std::copy_n (audio.getReadPointer (0, start), available, data.begin());

    juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::blackmanHarris, false);
    window.multiplyWithWindowingTable (data.data(), (size_t) size);
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());

    Series series { title, {} };
    const auto scale = 2.0 / (size * 0.35875); // window's coherent gain

    for (int bin = 1; bin < size / 2; ++bin)
        series.points.emplace_back (bin * sampleRate / size,
                                    juce::Decibels::gainToDecibels ((double) data[(size_t) bin] * scale, -160.0));

    return series;
}
} // namespace plotter
