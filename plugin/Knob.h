#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class Background;

// A rotary slider that draws its own disc and pointer dot, with a caption above and a read-out
// below, and glides its pointer a quarter of the way to the value every 16 ms.
class Knob final : public juce::Slider, private juce::Timer
{
public:
    Knob (const juce::String& name, const juce::String& valueText);
    ~Knob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Puts the disc, which never changes, into the surface beneath the knob: the knob turns
    // opaque and, from then on, copies that surface and draws only its dot over it.
    void layOn (Background& surface);

    // Starts the 16 ms tick afresh from now: controls restarted together tick together.
    void restartTicks();

    float getDisplayedPosition() const noexcept { return displayedPosition; }
    juce::Rectangle<int> getKnobArea() const noexcept { return knobArea; }

private:
    void timerCallback() override;
    void paintDisc (juce::Graphics& g) const;
    float radius() const noexcept;
    juce::Rectangle<float> discBounds() const noexcept;
    juce::Rectangle<float> dotBounds (float position) const noexcept;

    juce::Typeface::Ptr typeface;
    juce::FontOptions fontOptions { 14.0f, juce::Font::plain };
    float displayedPosition = 0.0f;
    std::optional<double> shownValue; // none until the first tick replaces the opening text
    juce::Label nameLabel, valueLabel;
    juce::Rectangle<int> knobArea;
    Background* backdrop = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
