#pragma once

#include "Background.h"
#include "CheckboxComboBox.h"
#include "CheckboxLookAndFeel.h"
#include "FrameTicks.h"
#include "Knob.h"
#include "KnobTemplate3.h"
#include "PluginProcessor.h"
#include "ToggleSwitch.h"

// The plug-in window: a fixed 800 x 500 surface with the title, three knobs, the bypass switch
// and two choice boxes, each bound to its parameter.
class TarnhollowAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit TarnhollowAudioProcessorEditor (TarnhollowAudioProcessor& p);
    ~TarnhollowAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // No control takes a key, so the keys typed over the editor go on to the host's window.
    bool keyPressesGoToHost() const override { return true; }

private:
    // Advances every animated control by the ticks due by a frame shown at `seconds`; the window's
    // frames call it, just before the window paints what the ticks asked to repaint.
    void showFrame (double seconds);

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // Each attachment follows the control it binds, so it is destroyed first.
    TarnhollowAudioProcessor& audioProcessor;
    Background background;
    ToggleSwitch bypassSwitch { "Bypass" };
    std::unique_ptr<ButtonAttachment> bypassAttachment;
    juce::String saturationValueText;
    Knob saturationKnob;
    std::unique_ptr<SliderAttachment> saturationAttachment;
    juce::String outputValueText;
    Knob outputKnob;
    std::unique_ptr<SliderAttachment> outputAttachment;
    juce::String dryWetValueText;
    Knob dryWetKnob;
    std::unique_ptr<SliderAttachment> dryWetAttachment;
    CheckboxComboBox saturationTypeBox;
    std::unique_ptr<CheckboxLookAndFeel> comboLookAndFeel;
    CheckboxComboBox oversamplingBox;
    std::unique_ptr<juce::Label> titleLabel;
    juce::Typeface::Ptr titleTypeface;
    KnobTemplate3 knobRow { dryWetKnob, saturationKnob, outputKnob };

    // The controls' one clock: the frames of the window the editor is shown in. Ticking them all
    // in the frame that paints them wakes the host once per frame for one repaint.
    FrameTicks frameTicks;
    juce::VBlankAttachment frames { this, [this] (double seconds) { showFrame (seconds); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnhollowAudioProcessorEditor)
};
