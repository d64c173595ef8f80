// CPU time of processBlock per second of audio (48 kHz, stereo, 512-sample blocks) for every
// oversampling factor and curve, beside the floor: the oversampler's up- and down-sampling plus
// the low-pass over the oversampled block, which every setting has to pay; and for digital silence,
// skipped and processed in full.
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// A curve's position here is both the value set on "saturationType" and the second benchmark
// argument, so the order has to match the parameter's choices, and the range registered below must
// stay within 0 to 5.
const char* const curveNames[] = { "tanh", "atan", "cubic", "triangle", "sine", "blamp" };

// Takes the value in the parameter's own units, such as 3 for the fourth oversampling choice, and
// normalises it first because setValueNotifyingHost expects 0 to 1. The id must be one the
// processor registers.
void setPlain (TarnhollowAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A sine of 0.05 radians per sample, about 382 Hz at 48 kHz, peaking near 0.8; the second channel
// runs one radian ahead, so the two channels differ.
juce::AudioBuffer<float> makeInput()
{
    juce::AudioBuffer<float> input (2, blockSize);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, 0.8f * std::sin (0.05f * (float) i + (float) c));

    return input;
}

// One iteration handles 512 / 48000 s, about 10.67 ms of audio. If it takes 0.1 ms of CPU, the
// inverted rate reads about 0.0094.
void addAudioSecondsCounter (benchmark::State& state)
{
    // Inverted rate: CPU seconds spent per second of audio processed.
    state.counters["cpu_s_per_audio_s"] =
        benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void processBlock (benchmark::State& state)
{
    const auto index = (int) state.range (0);
    const auto curve = (int) state.range (1);
    TarnhollowAudioProcessor processor;
    setPlain (processor, "oversampling", (float) index);
    setPlain (processor, "saturationType", (float) curve);
    setPlain (processor, "saturator", 6.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto input = makeInput();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        // processBlock overwrites its buffer, so without a fresh copy each iteration would shape
        // the previous one's output. The copy is timed, but floorStages pays for it as well.
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, 0, blockSize);

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    addAudioSecondsCounter (state);
    // printRatios rebuilds this exact text to find the run, for example index 2 with curve 0 gives
    // "4x tanh", so the two must change together.
    state.SetLabel (juce::String (1 << index).toStdString() + "x " + curveNames[curve]);
}

void floorStages (benchmark::State& state)
{
    const auto index = (size_t) state.range (0);
    TarnhollowAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    const auto input = makeInput();
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, 0, blockSize);

        juce::dsp::AudioBlock<float> block (buffer);
        // The returned block refers to the oversampler's own storage: the filter works on it in
        // place, and processSamplesDown then reads that storage back into the buffer. The three
        // calls therefore have to keep this order.
        auto oversampled = processor.oversamplers[index].processSamplesUp (block);
        processor.lowPassFilter.process (juce::dsp::ProcessContextReplacing<float> (oversampled));
        processor.oversamplers[index].processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    addAudioSecondsCounter (state);
    state.SetLabel (juce::String (1 << index).toStdString() + "x floor");
}

// Digital silence at the default settings, once the section has settled: skipped, and processed
// in full as before the skip existed.
void silence (benchmark::State& state)
{
    const auto index = (int) state.range (0);
    const auto skips = state.range (1) != 0;
    TarnhollowAudioProcessor processor;
    processor.setSkipsSilence (skips);
    setPlain (processor, "oversampling", (float) index);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        // Cleared on every pass because processBlock writes in place; the input stays exactly zero
        // whatever the last call left behind.
        buffer.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    addAudioSecondsCounter (state);
    state.SetLabel (juce::String (1 << index).toStdString() + "x silence, " + (skips ? "skipped" : "processed in full"));
}

BENCHMARK (floorStages)->DenseRange (0, 3);
BENCHMARK (silence)->ArgsProduct ({ { 0, 1, 2, 3 }, { 1, 0 } });
BENCHMARK (processBlock)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1, 2, 3, 4, 5 } });

// Keeps every run's CPU time per iteration so that the ratios to the floor can be printed.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        // Aggregate rows such as means are left out. With repetitions, the last run under a label
        // replaces the earlier ones.
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration)
                cpuTimes[run.report_label] = run.GetAdjustedCPUTime();
    }

    void printRatios() const
    {
        // The goals are only printed: no ratio is compared with them, and the exit code doesn't
        // depend on them.
        std::printf ("\nprocessBlock CPU time / floor (goal: <= 2.00 at 1x, <= 1.25 at 2x, 4x, 8x)\n%-8s", "factor");

        for (const auto* name : curveNames)
            std::printf ("%10s", name);

        for (int index = 0; index < 4; ++index)
        {
            const auto factor = juce::String (1 << index).toStdString() + "x";
            std::printf ("\n%-8s", factor.c_str());

            for (const auto* name : curveNames)
            {
                const auto run = cpuTimes.find (factor + " " + name);
                const auto base = cpuTimes.find (factor + " floor");

                // Either run can be absent, for instance when a benchmark filter leaves it out,
                // and the cell then shows a dash. Otherwise 30 µs over a floor of 20 µs prints
                // 1.50.
                if (run != cpuTimes.end() && base != cpuTimes.end())
                    std::printf ("%10.2f", run->second / base->second);
                else
                    std::printf ("%10s", "-");
            }
        }

        std::printf ("\n");
    }

private:
    std::map<std::string, double> cpuTimes;
};
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    // The ratios need the times this call collects through the reporter, so printRatios has to
    // come after it.
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
