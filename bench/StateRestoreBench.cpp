// Restoring saved states that are large but shallow, and ones nested past the reader's bound:
// the time per megabyte of state should stay flat as the state grows (linear), and refusing a
// deep block should cost about one pass over its text.
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
juce::MemoryBlock blockWith (const juce::String& children)
{
    const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>" + children + "</PARAMETERS>";
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String repeated (const char* text, juce::int64 times)
{
    juce::MemoryOutputStream out;

    for (juce::int64 i = 0; i < times; ++i)
        out << text;

    return out.toUTF8();
}

void restore (benchmark::State& state, const juce::MemoryBlock& block)
{
    TarnhollowAudioProcessor processor;

    for (auto _ : state)
        processor.setStateInformation (block.getData(), (int) block.getSize());

    state.SetBytesProcessed (state.iterations() * (juce::int64) block.getSize());
}

// state.range(0): the block's size in megabytes.
void manySiblings (benchmark::State& state)
{
    restore (state, blockWith (repeated ("<x/>", state.range (0) << 18) + "<PARAM id=\"saturator\" value=\"9\"/>"));
}

void hugeAttribute (benchmark::State& state)
{
    restore (
        state,
        blockWith ("<PARAM id=\"saturator\" value=\"9\" note=\"" + repeated ("&amp;&#x41;", state.range (0) * 95325) + "\"/>"));
}

void deepNesting (benchmark::State& state)
{
    restore (state, blockWith (repeated ("<a>", state.range (0) * 349525) + "<PARAM id=\"saturator\" value=\"9\"/>"));
}
} // namespace

BENCHMARK (manySiblings)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMillisecond);
BENCHMARK (hugeAttribute)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMillisecond);
BENCHMARK (deepNesting)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
