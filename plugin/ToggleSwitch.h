#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Background;

// An on/off button drawn as a pill with a sliding thumb under a caption. Its owner sets
// targetPosition from the toggle state; each 16 ms tick slides the drawn position towards it.
class ToggleSwitch final : public juce::Button
{
public:
    explicit ToggleSwitch (const juce::String& name);
    ~ToggleSwitch() override;

    void resized() override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // One step of the slide, due every 16 ms for the switch's whole life: moves the thumb and
    // repaints the track. Its owner supplies the ticks, with those of the window's other controls.
    void tick();

    // Makes the switch opaque, copying the surface beneath it before it draws itself, so that
    // nothing behind it has to be painted when it repaints.
    void layOn (Background& surface);

    float getPosition() const noexcept { return position; }
    juce::Rectangle<int> getSwitchArea() const noexcept { return switchArea; }

private:
    float position = 0.0f;

public:
    float targetPosition = 0.0f;

private:
    juce::Rectangle<int> switchArea;
    juce::Label label;
    juce::Typeface::Ptr typeface;
    Background* backdrop = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleSwitch)
};
