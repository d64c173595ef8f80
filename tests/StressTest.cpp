// Host-like abuse: automation and state restores from other threads while audio runs, every
// sample rate and block size, layout changes, and editors opened and closed throughout.
#include "PluginEditor.h"
#include "support/GuiHelpers.h"
#include "support/ProcessorFixture.h"
#include "support/SignalHelpers.h"

#include <atomic>
#include <random>
#include <thread>

using namespace quorby::test;

namespace
{
// Processes blocks of random length, up to twice the prepared size, on its own thread.
class AudioThread
{
public:
    // The body starts the thread only after every member is initialised, because run() reads
    // processor, maximum and running at once. A prepared size of 256 gives a maximum of 512, so
    // blocks range from 1 to 512 samples.
    AudioThread (TarnhollowAudioProcessor& p, int preparedBlock) :
        processor (p),
        maximum (2 * preparedBlock)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    // Can be called twice: the test stops the thread to read its results, and the destructor calls
    // again, when joinable() is false. The flag is read between blocks, so the join waits for the
    // block in progress.
    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks { 0 };
    std::atomic<bool> sawNonFinite { false };

private:
    void run()
    {
        std::mt19937 random (5);
        std::uniform_int_distribution<int> length (1, maximum);
        const auto input = makeSignal (2, maximum, 9);
        juce::AudioBuffer<float> buffer (2, maximum);
        juce::MidiBuffer midi;

        while (running)
        {
            const auto n = length (random);
            // The buffer was allocated at maximum, and the last argument keeps that allocation, so
            // changing the length from block to block never reallocates.
            buffer.setSize (2, n, false, false, true);

            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input, c, 0, n);

            processor.processBlock (buffer, midi);

            // Sticks once set, so one bad block anywhere in the run still shows after the thread
            // has been joined.
            if (! allFinite (buffer))
                sawNonFinite = true;

            ++blocks;
        }
    }

    // Held by reference, so the processor has to outlive this object; the test declares it first
    // for that reason.
    TarnhollowAudioProcessor& processor;
    const int maximum;
    std::atomic<bool> running { true };
    std::thread thread;
};
} // namespace

TEST (Stress, AutomationStateRestoresAndEditorsWhileAudioRuns)
{
    TarnhollowAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    juce::MemoryBlock savedState;
    // Set before the state is taken, so that 17 is the value each later restore brings back.
    setPlain (processor, "saturator", 17.0f);
    processor.getStateInformation (savedState);

    AudioThread audio (processor, 256);
    std::atomic<bool> automating { true };

    // Host automation of every parameter from a thread of its own.
    std::thread automation (
        [&]
        {
            std::mt19937 random (3);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);

            // The flag is checked once per pass over hostOrder, so a pass that has begun still
            // writes all its parameters. Values are normalised, 0 to 1, as setValueNotifyingHost
            // expects.
            while (automating)
                for (const auto& id : hostOrder)
                    processor.parameters.getParameter (id)->setValueNotifyingHost (unit (random));
        });

    int editors = 0;

    for (int cycle = 0; cycle < 30; ++cycle)
    {
        processor.setStateInformation (savedState.getData(), (int) savedState.getSize());
        // The pointer owns the editor and closes it at the end of each cycle, while audio and
        // automation carry on.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        snapshot (*editor);
        ++editors;
    }

    // Automation has to be joined before the final restore, or a late random write could replace
    // the 17 checked below.
    automating = false;
    automation.join();
    audio.stop();

    // The last write wins: a final restore leaves exactly the saved values.
    processor.setStateInformation (savedState.getData(), (int) savedState.getSize());
    EXPECT_EQ (raw (processor, "saturator"), 17.0f);

    std::cout << audio.blocks.load() << " blocks processed while " << editors << " editors opened and closed\n";
    // Without this, a thread that never processed a block would pass the finite check for nothing.
    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_FALSE (audio.sawNonFinite.load());
}

TEST (Stress, EveryRateAndBlockSizeGivesFiniteOutput)
{
    std::mt19937 random (11);
    int blocks = 0;

    for (const auto rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
        for (const auto prepared : { 1, 7, 64, 512, 8192 })
        {
            TarnhollowAudioProcessor processor;
            // The running block count picks the settings, so they vary between combinations; the
            // first one starts at 0 for both. They are set before prepareToPlay.
            setPlain (processor, "oversampling", (float) (blocks % 4));
            setPlain (processor, "saturationType", (float) (blocks % 6));
            setPlain (processor, "saturator", 30.0f);
            processor.prepareToPlay (rate, prepared);

            std::uniform_int_distribution<int> length (1, 2 * prepared);
            const auto input = makeSignal (2, 2 * prepared, (unsigned) prepared);
            juce::MidiBuffer midi;
            auto produced = 0;

            // Runs past three prepared lengths: a size of 1 needs 67 samples in blocks of 1 or 2,
            // so at least 34 blocks, while 8192 needs 24640 samples and at least two blocks.
            while (produced < 3 * prepared + 64)
            {
                const auto n = length (random);
                auto buffer = slice (input, 0, n);
                processor.processBlock (buffer, midi);
                ASSERT_TRUE (allFinite (buffer)) << rate << " Hz, prepared " << prepared << ", block " << n;
                produced += n;
                ++blocks;
            }
        }

    std::cout << blocks << " blocks at 7 rates and 5 prepared sizes\n";
}

TEST (Stress, SwitchingBetweenMonoAndStereoWithNewPreparations)
{
    TarnhollowAudioProcessor processor;
    juce::MidiBuffer midi;

    for (int round = 0; round < 8; ++round)
    {
        // Even rounds are mono and odd ones stereo, so every round after the first switches layout
        // on the same processor, which is prepared again each time.
        const auto channels = round % 2 == 0 ? 1 : 2;
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (processor.setBusesLayout (layout));
        processor.prepareToPlay (44100.0, 128);

        for (int b = 0; b < 4; ++b)
        {
            auto buffer = makeSignal (channels, 128, (unsigned) b);
            processor.processBlock (buffer, midi);
            ASSERT_EQ (buffer.getNumChannels(), channels);
            ASSERT_TRUE (allFinite (buffer)) << "round " << round;
        }
    }
}
