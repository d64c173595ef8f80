/*
 * Centres a row of three borrowed knobs by computing fixed-size bounds from the component's own
 * size.
 */
#include "KnobTemplate3.h"

KnobTemplate3::KnobTemplate3 (Knob& left, Knob& centre, Knob& right) :
    leftKnob (left),
    centreKnob (centre),
    rightKnob (right)
{
    addAndMakeVisible (leftKnob);
    addAndMakeVisible (centreKnob);
    addAndMakeVisible (rightKnob);
    setOpaque (false);
    setInterceptsMouseClicks (false, true);
}

KnobTemplate3::~KnobTemplate3() = default;

void KnobTemplate3::paint (juce::Graphics&) {}

void KnobTemplate3::resized()
{
    // Each knob is placed in its current parent's coordinates, which need not be this one's.
    const auto w = juce::jmax (getWidth() - 80, 0);
    const auto h = juce::jmax (getHeight() - 80, 0);
    // With a width of 780, w is 700 and x0 is 70, so the large knob spans 290 to 490, centred on
    // 390.
    const auto x0 = (w - 560) / 2;
    const auto yc = h / 2;

    leftKnob.setBounds (x0 + 40, yc - 35, 100, 150);
    centreKnob.setBounds (x0 + 220, yc - 135, 200, 250);
    rightKnob.setBounds (x0 + 500, yc - 60, 100, 150);
}
