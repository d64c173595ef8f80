#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// Draws plots as PNG files with gnuplot, if the machine has it; messages say plainly if not.
namespace plotter
{
struct Series
{
    juce::String title;
    std::vector<std::pair<double, double>> points;
};

struct Axes
{
    juce::String x, y;
    bool logX = false;
    std::optional<std::pair<double, double>> xRange = std::nullopt;
};

// The series with the points dropped that lie within `tolerance` of the line through their
// neighbours, distances measured in units of (xUnit, yUnit) (say, one pixel each). Corners stay;
// a nearly straight run becomes one long segment.
Series simplified (const Series& series, double xUnit, double yUnit, double tolerance);

// Empty on success, otherwise a one-line reason.
juce::String plot (const juce::File& png, const juce::String& title, const Axes& axes, const std::vector<Series>& series);
} // namespace plotter
