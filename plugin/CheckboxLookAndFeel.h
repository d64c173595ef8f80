#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The choice boxes' look: a violet rounded box with a mauve outline and a lilac arrow, and a
// dusky purple popup menu.
class CheckboxLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    CheckboxLookAndFeel();
    ~CheckboxLookAndFeel() override;

    void drawComboBox (juce::Graphics& g,
                       int width,
                       int height,
                       bool isButtonDown,
                       int buttonX,
                       int buttonY,
                       int buttonW,
                       int buttonH,
                       juce::ComboBox& box) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckboxLookAndFeel)
};
