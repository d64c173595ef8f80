#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's surface: a vertical violet gradient, a faint outline and the logo, small and
// nearly transparent, right of centre near the bottom.
class Background final : public juce::Component
{
public:
    Background();
    ~Background() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::Image& getLogo() const noexcept { return logo; }

private:
    juce::Image logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Background)
};
