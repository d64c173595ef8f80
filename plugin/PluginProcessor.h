#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

// Under RealtimeSanitizer the audio path is marked nonblocking: any allocation, lock or blocking
// system call reached from it is reported.
#if QUORBY_REALTIME_SANITIZER
#define QUORBY_NONBLOCKING [[clang::nonblocking]]
#else
#define QUORBY_NONBLOCKING
#endif

// The saturator and wave-folder: parameters, the oversampled curve chain and the saved state.
class TarnhollowAudioProcessor final : public juce::AudioProcessor
{
public:
    TarnhollowAudioProcessor();
    ~TarnhollowAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) QUORBY_NONBLOCKING override;
    using AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // One step of one of the editor's smoothed values, taken under a lock that the audio thread
    // only ever try-locks, so opening an editor neither races nor blocks the audio thread.
    enum class Smoothed
    {
        saturator,
        output,
        dryWet
    };
    float nextSmoothedValue (Smoothed which) noexcept;

    // Blocks of digital silence skip the oversampled section once every memory of it is +0.0,
    // which changes no output bit. Tests and benchmarks turn that off to compare with full
    // processing; it is no parameter and not saved. The count is of blocks skipped so far.
    void setSkipsSilence (bool shouldSkip) noexcept { skipsSilence.store (shouldSkip, std::memory_order_relaxed); }
    std::int64_t silentBlocksSkipped() const noexcept { return skippedBlocks.load (std::memory_order_relaxed); }

    juce::AudioProcessorValueTreeState parameters;

    int currentSaturationType = 0;
    float saturatorValue = 1.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> saturatorSmoothed { 1.0f };
    juce::SmoothedValue<float> dryWetSmoothed { 0.0f };
    std::function<float (float)> saturationCurve;
    juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>> lowPassFilter;
    int oversamplingIndex = 0;
    std::array<juce::dsp::Oversampling<float>, 4> oversamplers;
    float outputValue = 0.4f;
    juce::SmoothedValue<float> outputSmoothed { 0.4f };
    float dryWetValue = 0.0f;
    int lastSaturationType = 0;
    int lastOversamplingIndex = 0;

private:
    juce::dsp::Oversampling<float>& selectedOversampler() noexcept;
    bool oversampledSectionIsAtRest() noexcept;
    void processSlice (juce::AudioBuffer<float>& buffer, int start, int length, bool silenceWet) QUORBY_NONBLOCKING;
    void mixUnprepared (juce::AudioBuffer<float>& buffer, bool silenceWet) const noexcept QUORBY_NONBLOCKING;

    // The raw values the audio thread reads once per block, found by ID once rather than every block.
    struct RawValues
    {
        explicit RawValues (juce::AudioProcessorValueTreeState& state);

        const std::atomic<float>& bypass;
        const std::atomic<float>& oversampling;
        const std::atomic<float>& saturationType;
        const std::atomic<float>& saturator;
        const std::atomic<float>& output;
        const std::atomic<float>& dryWet;
    };
    const RawValues raw { parameters };

    // Pre-allocated copy of the unprocessed input, one prepared block long.
    juce::AudioBuffer<float> dryBuffer;
    int preparedBlockSize = 0;
    bool prepared = false;
    juce::SpinLock smoothedValuesLock;
    std::atomic<bool> skipsSilence { true };
    std::atomic<std::int64_t> skippedBlocks { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnhollowAudioProcessor)
};
