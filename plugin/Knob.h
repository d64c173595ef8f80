#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rotary slider that draws its own disc and pointer dot, with a caption above and a read-out
// below, and glides its pointer a quarter of the way to the value every 16 ms.
class Knob final : public juce::Slider, private juce::Timer
{
public:
    Knob (const juce::String& name, const juce::String& valueText);
    ~Knob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    float getDisplayedPosition() const noexcept { return displayedPosition; }
    juce::Rectangle<int> getKnobArea() const noexcept { return knobArea; }

private:
    void timerCallback() override;

    juce::Typeface::Ptr typeface;
    juce::FontOptions fontOptions { 14.0f, juce::Font::plain };
    float displayedPosition = 0.0f;
    juce::Label nameLabel, valueLabel;
    juce::Rectangle<int> knobArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
