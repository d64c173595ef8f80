// Makes the guide's test signals and reads what quorby-render made of them, printing columns for
// gnuplot and the figures the guide quotes (on lines starting with '#', which gnuplot skips).
//   quorby-guide signal sine FREQUENCY AMPLITUDE SECONDS OUT.wav | ramp OUT.wav | impulse OUT.wav
//   quorby-guide transfer | spectrum | response | delay RENDERED.wav
//   quorby-guide harmonics RENDERED.wav FUNDAMENTAL COUNT
//   quorby-guide aliasing RENDERED.wav FUNDAMENTAL
//   quorby-guide notch RENDERED.wav FROM_HZ TO_HZ
//   quorby-guide blend RENDERED_WET.wav DELAY DRY_LEVEL   (a host blend of a wet impulse render)
//   quorby-guide difference A.wav B.wav
//   quorby-guide switch DRY_WET      (in-process: a change of curve during a sine)
//   quorby-guide host-bypass         (in-process: a sine while the host bypasses the plug-in)
//   quorby-guide latency             (in-process: the latency the plug-in reports)
#include "AveragedSpectrum.h"
#include "MagnitudeResponse.h"
#include "MonoWav.h"
#include "ProcessorRun.h"
#include "SwitchProbe.h"
#include "TestSignals.h"

#include <cstdio>
#include <functional>
#include <limits>
#include <map>

namespace
{
using Arguments = juce::StringArray;
using testSignals::fromSettle;

std::vector<float> rendered (const Arguments& args, int index = 1)
{
    const auto samples = monoWav::read (juce::File::getCurrentWorkingDirectory().getChildFile (args[index]));

    if (! samples)
        throw std::runtime_error ("cannot read " + args[index].toStdString());

    return *samples;
}

double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return std::numeric_limits<double>::infinity();

    auto largest = 0.0;

    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, std::abs ((double) a[i] - (double) b[i]));

    return largest;
}

void printDifference (const Arguments& args)
{
    std::printf ("# largest difference %g\n", largestDifference (rendered (args, 1), rendered (args, 2)));
}

void printHostBypass (const Arguments&)
{
    const auto input = testSignals::sine (100.0, 0.5f, 0.5);
    std::printf ("# largest difference %g\n", largestDifference (input, ProcessorRun().processBypassedByHost (input)));
}

double number (const Arguments& args, int index)
{
    if (index >= args.size() || ! args[index].containsOnly ("0123456789.-e"))
        throw std::runtime_error ("expected a number as argument " + std::to_string (index));

    return args[index].getDoubleValue();
}

void writeSignal (const Arguments& args)
{
    const auto kind = args[1];
    std::vector<float> samples;

    if (kind == "sine" && args.size() == 6)
        samples = testSignals::sine (number (args, 2), (float) number (args, 3), number (args, 4));
    else if (kind == "ramp" && args.size() == 3)
        samples = testSignals::ramp();
    else if (kind == "impulse" && args.size() == 3)
        samples = testSignals::impulse (testSignals::settle + MagnitudeResponse::size);
    else
        throw std::runtime_error ("signal sine FREQUENCY AMPLITUDE SECONDS OUT | ramp OUT | impulse OUT");

    if (! monoWav::write (
            juce::File::getCurrentWorkingDirectory().getChildFile (args[args.size() - 1]), samples, testSignals::sampleRate))
        throw std::runtime_error ("cannot write " + args[args.size() - 1].toStdString());
}

// About 400 points of the curve, input level against output level, then its range and how often
// it turns back (a fold) on the way from -1 to +1.
void printTransfer (const Arguments& args)
{
    const auto output = rendered (args);
    const auto input = testSignals::ramp();
    const auto end = std::min (input.size(), output.size());
    auto lowest = 0.0f, highest = 0.0f;
    auto turns = 0, direction = 0;
    auto last = output[(size_t) testSignals::settle];

    for (auto i = (size_t) testSignals::settle; i < end; ++i)
    {
        lowest = std::min (lowest, output[i]);
        highest = std::max (highest, output[i]);

        // Steps below the filters' ripple are not turns.
        if (std::abs (output[i] - last) > 1.0e-3f)
        {
            const auto now = output[i] > last ? 1 : -1;
            turns += direction != 0 && now != direction ? 1 : 0;
            direction = now;
            last = output[i];
        }

        if ((i - (size_t) testSignals::settle) % 120 == 0)
            std::printf ("%.5f %.6f\n", (double) input[i], (double) output[i]);
    }

    std::printf ("# output range %.3f %.3f\n# turns %d\n", (double) lowest, (double) highest, turns);
}

void printSpectrum (const Arguments& args)
{
    const AveragedSpectrum spectrum (fromSettle (rendered (args)), testSignals::sampleRate);

    for (int bin = 1; bin < spectrum.numBins(); ++bin)
        std::printf ("%.2f %.2f\n", spectrum.frequency (bin), spectrum.levelDb (bin));
}

void printHarmonics (const Arguments& args)
{
    const AveragedSpectrum spectrum (fromSettle (rendered (args)), testSignals::sampleRate);
    const auto fundamental = number (args, 2);

    for (int k = 1; k <= (int) number (args, 3); ++k)
        std::printf ("%d %.1f %.2f\n", k, k * fundamental, spectrum.peakLevelDb (k * fundamental));

    const auto samples = fromSettle (rendered (args));
    auto sum = 0.0;

    for (const auto sample : samples)
        sum += (double) sample;

    std::printf ("# mean (DC offset) %.4f\n", samples.empty() ? 0.0 : sum / (double) samples.size());
}

void printAliasing (const Arguments& args)
{
    const AveragedSpectrum spectrum (fromSettle (rendered (args)), testSignals::sampleRate);
    std::printf ("# non-harmonic energy (dB of the total) %.1f\n", spectrum.nonHarmonicShareDb (number (args, 2)));
}

MagnitudeResponse responseOf (const Arguments& args)
{
    return { fromSettle (rendered (args)), testSignals::impulseLevel, testSignals::sampleRate };
}

void printResponse (const Arguments& args)
{
    for (const auto& [frequency, gain] : responseOf (args).logSpaced (800))
        std::printf ("%.2f %.3f\n", frequency, gain);
}

// A dip the ear takes for a notch rather than a tilt.
constexpr double notchDepth = -10.0;

void printNotch (const Arguments& args)
{
    for (const auto& notch : responseOf (args).notches (number (args, 2), number (args, 3), notchDepth))
        std::printf ("# notch (Hz, dB) %.0f %.1f\n", notch.frequency, notch.depthDb);
}

// The response of a host's parallel blend: the plug-in at full wet plus the dry track, delayed by
// a number of samples (0: as the plug-in reports no latency, a host adds no delay itself).
void printBlend (const Arguments& args)
{
    auto response = fromSettle (rendered (args));
    const auto delay = (size_t) number (args, 2);
    const auto dryLevel = (float) number (args, 3);

    if (delay < response.size())
        response[delay] += dryLevel * testSignals::impulseLevel;

    const auto [lowest, highest] =
        MagnitudeResponse (response, testSignals::impulseLevel, testSignals::sampleRate).gainRange (20.0, 16000.0);
    std::printf ("# blend gain, lowest and highest up to sixteen kilohertz (dB) %.1f %.1f\n", lowest, highest);
}

void printDelay (const Arguments& args)
{
    const auto response = fromSettle (rendered (args));
    size_t peak = 0;

    for (size_t i = 0; i < response.size(); ++i)
        if (std::abs (response[i]) > std::abs (response[peak]))
            peak = i;

    std::printf ("# wet peak after (samples) %zu\n", peak);
}

void printSwitch (const Arguments& args)
{
    const auto probe = switchProbe::run ((float) number (args, 1));

    for (size_t i = 0; i < probe.output.size(); ++i)
        std::printf ("%.4f %.6f %.6f\n", probe.milliseconds (i), (double) probe.input[i], (double) probe.output[i]);

    std::printf ("# largest step (at the switch, elsewhere) %.3f %.3f\n", probe.largestStepAtSwitch, probe.largestStepElsewhere);
}

void printLatency (const Arguments&)
{
    ProcessorRun run;
    run.process (testSignals::sine (100.0, 0.1f, 0.05));
    std::printf ("# reported latency (samples) %d\n", run.reportedLatency());
}

struct Command
{
    int minimumArguments;
    std::function<void (const Arguments&)> run;
};

const std::map<juce::String, Command>& commands()
{
    static const std::map<juce::String, Command> table {
        { "signal", { 3, writeSignal } },
        { "transfer", { 2, printTransfer } },
        { "spectrum", { 2, printSpectrum } },
        { "harmonics", { 4, printHarmonics } },
        { "aliasing", { 3, printAliasing } },
        { "response", { 2, printResponse } },
        { "notch", { 4, printNotch } },
        { "delay", { 2, printDelay } },
        { "switch", { 2, printSwitch } },
        { "latency", { 1, printLatency } },
        { "difference", { 3, printDifference } },
        { "blend", { 4, printBlend } },
        { "host-bypass", { 1, printHostBypass } },
    };
    return table;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Arguments args;

    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const auto command = commands().find (args[0]);

    if (command == commands().end() || args.size() < command->second.minimumArguments)
    {
        std::fprintf (stderr, "usage: see the comment at the top of tools/guide/GuideMain.cpp\n");
        return 2;
    }

    try
    {
        command->second.run (args);
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "quorby-guide %s: %s\n", args[0].toRawUTF8(), error.what());
        return 1;
    }

    return 0;
}
