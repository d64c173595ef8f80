#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class Background;

// A rotary slider that draws its own disc and pointer dot, with a caption above and a read-out
// below, and glides its pointer a quarter of the way to the value on every 16 ms tick.
class Knob final : public juce::Slider
{
public:
    Knob (const juce::String& name, const juce::String& valueText);
    ~Knob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Puts the disc, which never changes, into the surface beneath the knob: the knob turns
    // opaque and, from then on, copies that surface and draws only its dot over it.
    void layOn (Background& surface);

    // One step of the animation, due every 16 ms for the knob's whole life: moves the pointer,
    // rewrites the read-out and repaints. Its owner supplies the ticks, so that all the controls
    // of a window step, and are painted, together.
    void tick();

    float getDisplayedPosition() const noexcept { return displayedPosition; }
    juce::Rectangle<int> getKnobArea() const noexcept { return knobArea; }

private:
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
