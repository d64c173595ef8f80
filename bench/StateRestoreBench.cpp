// Restoring saved states that are large but shallow, and ones nested past the reader's bound:
// the time per megabyte of state should stay flat as the state grows (linear), and refusing a
// deep block should cost about one pass over its text.
#include "PluginProcessor.h"
#include "support/StateBlocks.h"

#include <benchmark/benchmark.h>

using namespace quorby::test;

namespace
{
juce::MemoryBlock blockOf (const juce::String& children)
{
    return blockWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>" + children + "</PARAMETERS>");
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
    restore (state, blockOf (repeated ("<x/>", state.range (0) << 18) + "<PARAM id=\"saturator\" value=\"9\"/>"));
}

void hugeAttribute (benchmark::State& state)
{
    restore (
        state,
        blockOf ("<PARAM id=\"saturator\" value=\"9\" note=\"" + repeated ("&amp;&#x41;", state.range (0) * 95325) + "\"/>"));
}

void deepNesting (benchmark::State& state)
{
    restore (state, blockOf (repeated ("<a>", state.range (0) * 349525) + "<PARAM id=\"saturator\" value=\"9\"/>"));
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
