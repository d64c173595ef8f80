/*
 * Lays out, paints and animates a captioned on/off switch. Each tick() eases position towards
 * targetPosition, and paintButton() derives both the track's colour and the thumb's place from
 * position. Nothing here sets targetPosition when a click toggles the button.
 */
#include "ToggleSwitch.h"

#include "Background.h"
#include "EmbeddedResources.h"

namespace
{
const juce::Colour duskyPurple { 0xff5f406d };
const juce::Colour orchid { 0xffb78bcb };
const juce::Colour paleLavender { 0xffebe6ef };
} // namespace

ToggleSwitch::ToggleSwitch (const juce::String& name) :
    juce::Button (name)
{
    typeface = quorby::resources::createTypeface();
    label.setFont (quorby::resources::fontWith (typeface, 20.0f));
    addAndMakeVisible (label);
    label.setText (name, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    setClickingTogglesState (true);
}

ToggleSwitch::~ToggleSwitch() = default;

void ToggleSwitch::resized()
{
    auto bounds = getLocalBounds();
    // Below 30 pixels of height the caption takes everything, leaving an empty track rather than a
    // negative one.
    label.setBounds (bounds.removeFromTop (juce::jmin (30, bounds.getHeight())));
    switchArea = bounds;
}

void ToggleSwitch::layOn (Background& surface)
{
    backdrop = &surface;
    setOpaque (true);
}

void ToggleSwitch::paintButton (juce::Graphics& g, bool, bool)
{
    // No hover or pressed look, and no text: the caption shows the name.
    if (backdrop != nullptr)
        backdrop->paintUnder (g, *this);

    const auto track = switchArea.toFloat();
    const auto h = track.getHeight();

    g.setColour (duskyPurple.interpolatedWith (orchid, position));
    g.fillRoundedRectangle (track, h * 0.5f);

    g.setColour (paleLavender);
    // On a 100 x 30 track the 26-pixel thumb's left edge runs from 2 to 72, keeping a 2-pixel
    // margin at either end.
    g.fillEllipse (track.getX() + 2.0f + (track.getWidth() - h) * position, track.getY() + 2.0f, h - 4.0f, h - 4.0f);
}

void ToggleSwitch::tick()
{
    const auto next = position + (targetPosition - position) * 0.2f;
    // From 0 towards 1 the steps give 0.2, 0.36, 0.488; without the snap the approach would only
    // creep closer.
    position = std::abs (next - targetPosition) < 0.001f ? targetPosition : next;

    // The caption never changes: only the track and its thumb are redrawn.
    repaint (switchArea);
}
