#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The editor's surface: a vertical violet gradient, a faint outline and the logo, small and
// nearly transparent, right of centre near the bottom.
//
// None of it changes between frames, yet every tick of a knob or the switch repaints some of it.
// So it is drawn once per size and scale into an image, together with the unchanging parts of the
// controls laid on it (the knobs' discs), and each repaint copies the part it needs.
class Background final : public juce::Component
{
public:
    Background();
    ~Background() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Draws into the surface, above the background and beneath `control`, what `paintFixed` draws
    // in the control's coordinates: the parts of the control that never change.
    void addFixedPart (juce::Component& control, std::function<void (juce::Graphics&)> paintFixed);

    // Copies the surface under the clip of `g`, which paints `c`, in c's coordinates.
    void paintUnder (juce::Graphics& g, const juce::Component& c);

    const juce::Image& getLogo() const noexcept { return logo; }

private:
    struct FixedPart
    {
        juce::Component* control;
        std::function<void (juce::Graphics&)> paint;
        juce::Rectangle<int> drawnAt; // the control's bounds here when the surface was drawn
    };

    juce::Rectangle<int> areaOf (const juce::Component& c) const;
    void updateSurface (float scale);
    void paintSurface (juce::Graphics& g) const;

    juce::Image logo;
    std::vector<FixedPart> fixedParts;
    juce::Image surface;
    float surfaceScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Background)
};
