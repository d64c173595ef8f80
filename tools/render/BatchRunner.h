#pragma once

#include "HostedQuorby.h"
#include "Plotter.h"
#include "ProgressBar.h"

#include <optional>
#include <vector>

// One file to render and where its result goes.
struct RenderJob
{
    juce::File input, output;
};

// How a job ended: its summary line (or the reason it failed), what the user should know besides
// (an input that ended early) and, if asked for, its spectra.
struct JobOutcome
{
    bool succeeded = false;
    juce::String line, warning;
    double audioSeconds = 0.0, sampleRate = 0.0;
    std::vector<plotter::Series> spectra;
};

// Renders files on several threads at once, each with its own instance of the plug-in. Instances
// are made, prepared and released on the calling (message) thread, as hosts do; only the
// streaming render runs on the worker threads. Each file's line is printed as it finishes; a
// failing file never stops the others.
class BatchRunner final
{
public:
    struct Settings
    {
        juce::File bundle;
        PluginSettings plugin;
        int blockSize = 512;
        int jobs = 1;
        bool floatOutput = false, force = false, spectra = false;
    };

    explicit BatchRunner (Settings settings);
    ~BatchRunner();

    // The outcomes in the order of `jobs`.
    std::vector<JobOutcome> run (const std::vector<RenderJob>& jobs, ProgressBar& progress);

private:
    struct Running;

    std::vector<double> progressWeights (const std::vector<RenderJob>& jobs, bool measured) const;
    std::unique_ptr<Running> start (const RenderJob& job, JobOutcome& failure);
    JobOutcome finish (Running& running);

    const Settings settings;
};
