#include "CheckboxComboBox.h"

#include "EmbeddedResources.h"

CheckboxComboBox::CheckboxComboBox (const juce::String& name,
                                    juce::AudioProcessorValueTreeState& state,
                                    const juce::String& parameterID,
                                    const juce::StringArray& items)
{
    typeface = quorby::resources::createTypeface();
    label.setFont (quorby::resources::fontWith (typeface, 20.0f));
    label.setText (name, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);

    // Item i stands for choice i: the attachment maps by position.
    comboBox.addItemList (items, 1);
    addAndMakeVisible (comboBox);

    // An unknown ID binds nothing: the list still works but changes nothing.
    if (state.getParameter (parameterID) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, parameterID, comboBox);
}

CheckboxComboBox::~CheckboxComboBox() = default;

void CheckboxComboBox::paint (juce::Graphics&) {}

void CheckboxComboBox::resized()
{
    // The base's own text box is never laid out, so the shell stays invisible.
    auto bounds = getLocalBounds();
    label.setBounds (bounds.removeFromTop (juce::jmin (20, bounds.getHeight())));
    comboBox.setBounds (bounds);
}
