#pragma once

#include "Knob.h"

// Places a row of three knobs (small, large, small) at fixed sizes inside its bounds. It draws
// nothing and takes no clicks itself, so whatever lies behind it stays reachable.
class KnobTemplate3 final : public juce::Component
{
public:
    KnobTemplate3 (Knob& left, Knob& centre, Knob& right);
    ~KnobTemplate3() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    Knob& leftKnob;
    Knob& centreKnob;
    Knob& rightKnob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobTemplate3)
};
