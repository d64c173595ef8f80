/*
 * Runs the audio side of the plug-in and publishes its parameters to the host. prepareToPlay sizes
 * the buffers and filters; processBlock then takes one snapshot of the parameters per block and
 * hands the audio to processSlice in pieces no longer than the prepared size. A slice is copied
 * aside as the dry signal, then upsampled, shaped, low-passed and downsampled in place, and mixed
 * with that copy. The sound uses the snapshot directly. The smoothed values serve
 * nextSmoothedValue, which other threads may call, so a spin lock guards them.
 */
#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "SaturationCurves.h"
#include "StateBlock.h"

#include <cstdint>
#include <cstring>

namespace
{
// The second argument counts doubling stages, not the factor: 0, 1, 2 and 3 stages give 1x, 2x, 4x
// and 8x.
juce::dsp::Oversampling<float> makeOversampler (size_t numStages)
{
    return juce::dsp::Oversampling<float> (2, numStages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
}

// A block with no channels or no samples counts as finite.
bool allFinite (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // An exponent of all ones marks an infinity or a NaN; integer tests keep the loop vectorised.
    std::uint32_t nonFinite = 0;

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto* samples = block.getChannelPointer (channel);

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            std::uint32_t bits;
            // Copying the bytes reads the float's bits without breaking the aliasing rules.
            std::memcpy (&bits, samples + i, sizeof (bits));
            // The mask drops the sign and the mantissa: 1.0f (0x3f800000) adds 0, while either
            // infinity (0x7f800000 or 0xff800000) adds 1.
            nonFinite |= static_cast<std::uint32_t> ((bits & 0x7f800000u) == 0x7f800000u);
        }
    }

    return nonFinite == 0;
}

// True when every sample of every channel is +0.0 (all bits clear): digital silence. -0.0 does
// not count, since it can change the sign of a zero in the mix.
bool isDigitalSilence (const juce::AudioBuffer<float>& buffer) noexcept
{
    for (auto channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        std::uint32_t bits = 0;

        for (auto i = 0; i < buffer.getNumSamples(); ++i)
        {
            std::uint32_t sample;
            std::memcpy (&sample, samples + i, sizeof (sample));
            // OR keeps any set bit, so one -0.0 (0x80000000) is enough to make the channel count
            // as sound.
            bits |= sample;
        }

        // Tested once per channel rather than per sample: the inner loop has no branch, and a
        // channel with sound still ends the search early.
        if (bits != 0)
            return false;
    }

    return true;
}
} // namespace

TarnhollowAudioProcessor::TarnhollowAudioProcessor() :
    AudioProcessor (BusesProperties()
                        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    parameters (*this, nullptr, juce::Identifier ("PARAMETERS"), createParameterLayout()),
    oversamplers { makeOversampler (0), makeOversampler (1), makeOversampler (2), makeOversampler (3) }
{
}

TarnhollowAudioProcessor::~TarnhollowAudioProcessor() = default;

// getRawParameterValue returns null for an unknown ID and the result is dereferenced at once, so
// each ID here must also exist in createParameterLayout. The references point into the parameter
// state, which is why raw is declared after parameters and destroyed before it.
TarnhollowAudioProcessor::RawValues::RawValues (juce::AudioProcessorValueTreeState& state) :
    bypass (*state.getRawParameterValue ("bypass")),
    oversampling (*state.getRawParameterValue ("oversampling")),
    saturationType (*state.getRawParameterValue ("saturationType")),
    saturator (*state.getRawParameterValue ("saturator")),
    output (*state.getRawParameterValue ("output")),
    dryWet (*state.getRawParameterValue ("drywet"))
{
}

juce::AudioProcessorValueTreeState::ParameterLayout TarnhollowAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "tiltEQ", 1 }, "TiltEQ", -12.0f, 12.0f, 0.0f));
    // The stored value is the index into this list, and processBlock passes it on as the curve
    // type, so the order of the names has to follow the curve numbering.
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "saturationType", 1 },
        "SaturationType",
        juce::StringArray { "tanh", "atan", "cubic soft clipper", "triangle wavefolding", "sine wavefolding", "BLAMP fold" },
        0,
        juce::AudioParameterChoiceAttributes {}));
    // The range starts at 1 because saturatorSmoothed ramps multiplicatively and can neither start
    // from nor reach zero.
    layout.add (
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "saturator", 1 }, "Saturator", 1.0f, 30.0f, 3.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { "bypass", 1 }, "Bypass", false, juce::AudioParameterBoolAttributes {}));
    // Index i selects oversamplers[i], built with i stages, so the default index 1 means 2x.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "oversampling", 1 },
                                                              "Oversampling",
                                                              juce::StringArray { "1x", "2x", "4x", "8x" },
                                                              1,
                                                              juce::AudioParameterChoiceAttributes {}));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "drywet", 1 }, "Dry/Wet", 0.0f, 1.0f, 0.5f));
    layout.add (
        std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "presets", 1 },
                                                      "Presets",
                                                      juce::StringArray { "Preset 1", "Preset 2", "Preset 3", "Preset 4" },
                                                      0,
                                                      juce::AudioParameterChoiceAttributes {}));
    // The upper end of 0.6 keeps the level's magnitude within 1, one of the conditions for the
    // two-reflection path in foldChannel.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "output", 1 }, "Output", 0.0f, 0.6f, 0.4f));

    return layout;
}

//==============================================================================
const juce::String TarnhollowAudioProcessor::getName() const
{
    return "TarnhollowQuorby";
}
bool TarnhollowAudioProcessor::acceptsMidi() const
{
    return false;
}
bool TarnhollowAudioProcessor::producesMidi() const
{
    return false;
}
bool TarnhollowAudioProcessor::isMidiEffect() const
{
    return false;
}
double TarnhollowAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

// Some hosts cope badly with a count of zero, so one program is reported although there is nothing
// to switch between.
int TarnhollowAudioProcessor::getNumPrograms()
{
    return 1;
}
int TarnhollowAudioProcessor::getCurrentProgram()
{
    return 0;
}
void TarnhollowAudioProcessor::setCurrentProgram (int) {}
const juce::String TarnhollowAudioProcessor::getProgramName (int)
{
    return {};
}
void TarnhollowAudioProcessor::changeProgramName (int, const juce::String&) {}

bool TarnhollowAudioProcessor::hasEditor() const
{
    return true;
}
juce::AudioProcessorEditor* TarnhollowAudioProcessor::createEditor()
{
    return new TarnhollowAudioProcessorEditor (*this);
}

// Mono to mono and stereo to stereo are accepted; mono to stereo is refused because input and
// output must match.
bool TarnhollowAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void TarnhollowAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A host that announces no block size still gets buffers it can process in slices.
    const auto maximumBlock = juce::jmax (1, samplesPerBlock);

    // All four are prepared, not just the selected one, because processBlock may switch the factor
    // at any block and must not allocate then.
    for (auto& oversampler : oversamplers)
    {
        oversampler.reset();
        oversampler.initProcessing (static_cast<size_t> (maximumBlock));
    }

    {
        const juce::SpinLock::ScopedLockType lock (smoothedValuesLock);
        // A ramp lasts half a second's worth of samples, counted in getNextValue calls: 24000
        // steps at 48 kHz.
        saturatorSmoothed.reset (sampleRate, 0.5);
        dryWetSmoothed.reset (sampleRate, 0.5);
        outputSmoothed.reset (sampleRate, 0.5);
        saturatorSmoothed.setCurrentAndTargetValue (1.0f);
        dryWetSmoothed.setCurrentAndTargetValue (0.5f);
        outputSmoothed.setCurrentAndTargetValue (0.4f);
    }

    saturationCurve = [this] (float sample)
    {
        currentSaturationType = static_cast<int> (parameters.getRawParameterValue ("saturationType")->load());
        return quorby::curves::apply (currentSaturationType, sample, saturatorValue, outputValue);
    };

    lowPassFilter.prepare ({ sampleRate, static_cast<juce::uint32> (maximumBlock), 2 });
    // makeLowPass needs a corner no higher than half the rate it is given. At 44100 Hz this picks
    // min (19845, 18000) = 18000, at 32000 Hz 14400.
    const auto corner = static_cast<float> (juce::jmin (sampleRate * 0.5 * 0.9, 18000.0));
    *lowPassFilter.state = *juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, corner);

    dryBuffer.setSize (juce::jmax (2, getTotalNumInputChannels(), getTotalNumOutputChannels()), maximumBlock);
    preparedBlockSize = maximumBlock;
    prepared = true;
}

// Buffers, filters and the prepared flag are kept, so a block that arrives after this call is
// still processed in full.
void TarnhollowAudioProcessor::releaseResources() {}

// Each call uses up one step of the ramp, so all callers asking for the same value share its
// progress. The lock is waited for here, which the audio thread must not do.
float TarnhollowAudioProcessor::nextSmoothedValue (Smoothed which) noexcept
{
    const juce::SpinLock::ScopedLockType lock (smoothedValuesLock);

    switch (which)
    {
        case Smoothed::saturator: return saturatorSmoothed.getNextValue();
        case Smoothed::output: return outputSmoothed.getNextValue();
        case Smoothed::dryWet: return dryWetSmoothed.getNextValue();
    }

    return 0.0f;
}

//==============================================================================
void TarnhollowAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) QUORBY_NONBLOCKING
{
    // Decaying filter memories would otherwise drift into denormal numbers, which can be very slow
    // to compute.
    const juce::ScopedNoDenormals noDenormals;

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    // Output channels without an input may hold leftovers from the host. They are cleared before
    // the bypass test so that bypass does not pass them on.
    for (auto channel = getTotalNumInputChannels(); channel < juce::jmin (getTotalNumOutputChannels(), numChannels); ++channel)
        buffer.clear (channel, 0, numSamples);

    // Bypass leaves the input as it is and touches neither the filter memories nor the last-used
    // curve and factor, so a change made while bypassed is noticed on the first block after it.
    if (raw.bypass.load() > 0.5f)
        return;

    oversamplingIndex = static_cast<int> (raw.oversampling.load());
    currentSaturationType = static_cast<int> (raw.saturationType.load());

    // A change of curve or factor feeds the wet path one silent block, which hides the jump.
    const auto silenceWet = oversamplingIndex != lastOversamplingIndex || currentSaturationType != lastSaturationType;

    // Both last-used values start at 0 while oversampling defaults to 1, so with the default
    // settings the first block that gets here has its wet path silenced.
    if (silenceWet)
    {
        lastOversamplingIndex = oversamplingIndex;
        lastSaturationType = currentSaturationType;
    }

    dryWetValue = raw.dryWet.load();
    outputValue = raw.output.load();
    saturatorValue = raw.saturator.load();

    // If another thread holds the lock the targets are left for the next block, which sets them
    // again from the current parameters.
    if (const juce::SpinLock::ScopedTryLockType lock (smoothedValuesLock); lock.isLocked())
    {
        saturatorSmoothed.setTargetValue (raw.saturator.load());
        dryWetSmoothed.setTargetValue (raw.dryWet.load());
        outputSmoothed.setTargetValue (raw.output.load());
    }

    // This comes after the snapshot so that an empty block still carries parameter changes to the
    // smoothed values.
    if (numChannels == 0 || numSamples == 0)
        return;

    // preparedBlockSize is 0 until prepareToPlay has run, and the slice loop below would then
    // never advance.
    if (! prepared)
    {
        mixUnprepared (buffer, silenceWet);
        return;
    }

    // Digital silence into a section that remembers only +0.0: full processing would give +0.0
    // on every channel (which the buffer holds already) and leave every memory as it is, since
    // every curve maps +0.0 to +0.0 and every filter turns +0.0 in into +0.0 out and state. So
    // the section is left alone, the oversamplers not selected as always.
    if (skipsSilence.load (std::memory_order_relaxed) && isDigitalSilence (buffer) && oversampledSectionIsAtRest())
    {
        skippedBlocks.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    // Longer blocks than prepared are run in prepared-size slices; the snapshot stays per block.
    for (auto start = 0; start < numSamples; start += preparedBlockSize)
        processSlice (buffer, start, juce::jmin (preparedBlockSize, numSamples - start), silenceWet);
}

juce::dsp::Oversampling<float>& TarnhollowAudioProcessor::selectedOversampler() noexcept
{
    // The clamp keeps the array access within its four entries whatever the index holds.
    return oversamplers[static_cast<size_t> (juce::jlimit (0, 3, oversamplingIndex))];
}

bool TarnhollowAudioProcessor::oversampledSectionIsAtRest() noexcept
{
    // The low-pass is shared by all four factors, so after a change of factor it can still hold
    // sound that the newly selected oversampler has never seen.
    return selectedOversampler().hasClearState() && lowPassFilter.hasClearState();
}

void TarnhollowAudioProcessor::processSlice (juce::AudioBuffer<float>& buffer, int start, int length, bool silenceWet)
    QUORBY_NONBLOCKING
{
    const auto numChannels = juce::jmin (buffer.getNumChannels(), dryBuffer.getNumChannels());

    for (auto channel = 0; channel < numChannels; ++channel)
        dryBuffer.copyFrom (channel, 0, buffer, channel, start, length);

    // The slice refers to the buffer's own memory, so from here on dryBuffer holds the only copy
    // of the input. The copy has to come before the clear below.
    auto slice = juce::dsp::AudioBlock<float> (buffer).getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length));

    // The silence still runs through the filters, so their memories move on during this block too.
    if (silenceWet)
        slice.clear();

    auto& oversampler = selectedOversampler();
    // The oversamplers are built for two channels; a mono buffer gives a wet block of one.
    auto wet = slice.getSubsetChannelBlock (0, juce::jmin (slice.getNumChannels(), oversampler.numChannels));

    // The returned block lives inside the oversampler and is longer by the factor: 512 samples at
    // 4x become 2048. Shaping and filtering change it in place, and processSamplesDown reads it
    // back from there, so both calls must go to the same oversampler.
    auto oversampled = oversampler.processSamplesUp (wet);
    quorby::curves::shapeBlock (currentSaturationType, oversampled, saturatorValue, outputValue);
    lowPassFilter.process (juce::dsp::ProcessContextReplacing<float> (oversampled));
    oversampler.processSamplesDown (wet);

    // A NaN or infinity that reached the filter memories would keep them non-finite for ever;
    // start them afresh so that finite input brings finite output back.
    if (! allFinite (wet))
    {
        // The other oversamplers have not seen this slice, so only the selected one and the shared
        // low-pass need clearing.
        oversampler.reset();
        lowPassFilter.reset();
    }

    // The gains add up to 1: a dryWetValue of 0.25 mixes a quarter wet with three quarters dry.
    const auto wetGain = dryWetValue;
    const auto dryGain = 1.0f - dryWetValue;

    for (auto channel = 0; channel < numChannels; ++channel)
    {
        auto* out = buffer.getWritePointer (channel, start);
        const auto* dry = dryBuffer.getReadPointer (channel);

        if (silenceWet)
        {
            // Overwriting, rather than adding, discards what the filters still rang out into the
            // wet signal.
            juce::FloatVectorOperations::copyWithMultiply (out, dry, dryGain, length);
        }
        else
        {
            // The wet signal already sits in the output, so it is scaled first; adding the dry
            // part first would scale that as well.
            juce::FloatVectorOperations::multiply (out, wetGain, length);
            juce::FloatVectorOperations::addWithMultiply (out, dry, dryGain, length);
        }
    }
}

// Works in place without dryBuffer or any filter, neither of which is sized yet. Normally the two
// gains give back the input up to rounding; with silenceWet and a dryWetValue of 0.25 the block
// comes out at 0.75 of its level.
void TarnhollowAudioProcessor::mixUnprepared (juce::AudioBuffer<float>& buffer, bool silenceWet) const noexcept QUORBY_NONBLOCKING
{
    // Without a preparation there is no wet path: the wet signal is the input itself (or silence).
    const auto wetGain = dryWetValue;
    const auto dryGain = 1.0f - dryWetValue;

    for (auto channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (auto i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = silenceWet ? samples[i] * dryGain : samples[i] * wetGain + samples[i] * dryGain;
    }
}

//==============================================================================
void TarnhollowAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    StateBlock::write (parameters, destData);
}

void TarnhollowAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Values this puts into the parameters need no further hand-over: processBlock reads them
    // through raw at its next block.
    StateBlock::restore (parameters, data, sizeInBytes);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE's plug-in wrappers call this to create an instance, and the caller owns it.
    return new TarnhollowAudioProcessor();
}
