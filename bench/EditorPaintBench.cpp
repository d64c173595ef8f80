// What the open editor's painting costs the GUI thread, offscreen with the software renderer that
// JUCE's Linux windows use: an idle frame (one round of the knobs' and the switch's 16 ms ticks,
// then a repaint of the areas they asked for, as the window would do it) and a full 800 x 500
// repaint. Figures only, never a test; run under a display (xvfb-run without one).
#include "support/EditorParts.h"
#include "support/OffscreenWindow.h"

#include <benchmark/benchmark.h>

namespace
{
// The editor as a host shows it once its glides and the switch have come to rest.
struct IdleEditor
{
    TarnhollowAudioProcessor processor;
    TarnhollowAudioProcessorEditor editor { processor };
    quorby::test::EditorParts parts { editor };

    IdleEditor()
    {
        editor.setVisible (true);
        parts.tickAnimations (100);
    }
};

int pixelsIn (const juce::RectangleList<int>& region)
{
    int pixels = 0;

    for (const auto& area : region)
        pixels += area.getWidth() * area.getHeight();

    return pixels;
}

void idleFrame (benchmark::State& state)
{
    IdleEditor idle;
    quorby::test::OffscreenWindow window (idle.editor);
    double repainted = 0.0;

    for (auto _ : state)
    {
        idle.parts.tickAnimations();
        repainted += pixelsIn (window.paintDirty());
    }

    state.counters["repainted_px"] = benchmark::Counter (repainted, benchmark::Counter::kAvgIterations);
}

void fullRepaint (benchmark::State& state)
{
    IdleEditor idle;
    quorby::test::OffscreenWindow window (idle.editor);

    for (auto _ : state)
        window.paintAll();
}

BENCHMARK (idleFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (fullRepaint)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
