/*
 * Draws line plots by handing text files to the gnuplot program, and can thin out long series.
 * simplified() works on its arguments alone, and callers apply it themselves, as plot() does not.
 * plot() writes the points and a script to temporary files, runs gnuplot on them and copies the
 * image to its destination, returning a message when gnuplot or the copy fails.
 */
#include "Plotter.h"

#include <cmath>

namespace plotter
{
Series simplified (const Series& series, double xUnit, double yUnit, double tolerance)
{
    const auto& points = series.points;

    if (points.size() < 3)
        return series;

    // Ramer-Douglas-Peucker, with an explicit stack of spans still to examine.
    std::vector<bool> keep (points.size(), false);
    // The end points bound the first span and are not tested themselves, so they are marked here.
    keep.front() = keep.back() = true;
    std::vector<std::pair<size_t, size_t>> spans { { 0, points.size() - 1 } };

    while (! spans.empty())
    {
        // Copied, not bound by reference, because pop_back() destroys the element.
        const auto [first, last] = spans.back();
        spans.pop_back();

        const auto ax = points[first].first / xUnit, ay = points[first].second / yUnit;
        const auto dx = points[last].first / xUnit - ax, dy = points[last].second / yUnit - ay;
        const auto length = std::hypot (dx, dy);
        auto farthest = first;
        auto distance = 0.0;

        for (auto i = first + 1; i < last; ++i)
        {
            const auto px = points[i].first / xUnit - ax, py = points[i].second / yUnit - ay;
            // Distance from the line through both ends: for (0,0), (1,5), (2,0) with units of 1 it
            // is |2*5 - 0*1| / 2 = 5. Where the ends coincide, as in a closed curve, there is no
            // line, so the distance to that point is used.
            const auto d = length > 0.0 ? std::abs (dx * py - dy * px) / length : std::hypot (px, py);

            if (d > distance)
            {
                distance = d;
                farthest = i;
            }
        }

        // With a tolerance of zero or more, a split point lies strictly between the ends, so both
        // halves are shorter and the loop ends.
        if (distance > tolerance)
        {
            keep[farthest] = true;
            spans.emplace_back (first, farthest);
            spans.emplace_back (farthest, last);
        }
    }

    Series result { series.title, {} };

    for (size_t i = 0; i < points.size(); ++i)
        if (keep[i])
            result.points.push_back (points[i]);

    return result;
}

juce::String plot (const juce::File& png, const juce::String& title, const Axes& axes, const std::vector<Series>& series)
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

        // Two blank lines end a data block, which is what lets `index` pick out one series.
        rows << "\n\n";
        plots << (s == 0 ? "" : ", ") << "'" << data.getFile().getFullPathName() << "' index " << (int) s
              << " with lines lw 2 title '" << series[s].title << "'";
    }

    const auto range = axes.xRange.has_value()
                           ? "set xrange [" + juce::String (axes.xRange->first) + ":" + juce::String (axes.xRange->second) + "]\n"
                           : juce::String();
    data.getFile().replaceWithText (rows);
    script.getFile().replaceWithText ("set terminal pngcairo size 1000,600 noenhanced\nset output '" +
                                      image.getFile().getFullPathName() + "'\nset title '" + title + "'\nset xlabel '" + axes.x +
                                      "'\nset ylabel '" + axes.y + "'\nset grid\n" + (axes.logX ? "set logscale x\n" : "") +
                                      range + "plot " + plots + "\n");

    juce::ChildProcess process;

    if (! process.start (juce::StringArray { gnuplot.getFullPathName(), script.getFile().getFullPathName() }))
        return "cannot run gnuplot";

    // Reads until gnuplot closes its output, so it cannot stall on a full pipe before the exit
    // code is asked for.
    const auto messages = process.readAllProcessOutput();

    if (process.getExitCode() != 0 || ! image.getFile().existsAsFile())
        return "gnuplot failed: " + messages.upToFirstOccurrenceOf ("\n", false, false);

    if (! image.getFile().copyFileTo (png))
        return "cannot write " + png.getFullPathName();

    return {};
}
} // namespace plotter
