#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// A caption above a drop-down of one choice parameter's items, bound to that parameter.
// The outer combo box is an inert shell; all choosing happens in the inner `comboBox`.
class CheckboxComboBox final : public juce::ComboBox
{
public:
    CheckboxComboBox (const juce::String& name,
                      juce::AudioProcessorValueTreeState& state,
                      const juce::String& parameterID,
                      const juce::StringArray& items);
    ~CheckboxComboBox() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Typeface::Ptr typeface;

public:
    juce::ComboBox comboBox;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
    juce::Label label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckboxComboBox)
};
