#include "Knob.h"

#include "EmbeddedResources.h"

namespace
{
const juce::Colour lilac { 0xffaa94bb };
const juce::Colour mauve { 0xff83629b };
const juce::Colour plum { 0xff5d337d };
} // namespace

Knob::Knob (const juce::String& name, const juce::String& valueText)
{
    typeface = quorby::resources::createTypeface();
    fontOptions = fontOptions.withTypeface (typeface).withHeight (22.0f);

    nameLabel.setFont (juce::Font (fontOptions));
    valueLabel.setFont (juce::Font (fontOptions));

    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (nameLabel);

    valueLabel.setText (valueText, juce::dontSendNotification);
    valueLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (valueLabel);

    startTimer (16);
}

Knob::~Knob() = default;

void Knob::resized()
{
    // The slider's own layout is not run: its standard rotary drawing would cover the knob.
    auto bounds = getLocalBounds();
    nameLabel.setBounds (bounds.removeFromTop (juce::jmin (20, bounds.getHeight())));
    valueLabel.setBounds (bounds.removeFromBottom (juce::jmin (30, bounds.getHeight())));
    knobArea = bounds;
}

void Knob::paint (juce::Graphics& g)
{
    const auto area = knobArea.toFloat();
    const auto radius = 0.4f * juce::jmin (area.getWidth(), area.getHeight());
    const auto margin = 0.1f * radius;
    const juce::Rectangle<float> disc (area.getX() + margin,
                                       area.getY() + margin,
                                       juce::jmax (area.getWidth() - 2.0f * margin, 0.0f),
                                       juce::jmax (area.getHeight() - 2.0f * margin, 0.0f));

    g.setColour (lilac);
    g.fillEllipse (disc);
    g.setColour (mauve);
    g.drawEllipse (disc, 3.0f);

    // 0 points to the lower left, 0.5 straight up, 1 to the lower right: 270 degrees clockwise.
    const auto angle = juce::MathConstants<float>::pi * (0.75f + 1.5f * displayedPosition);
    const auto centre = area.getCentre() + juce::Point<float> (std::cos (angle), std::sin (angle)) * (0.8f * radius);
    const auto dotRadius = 0.25f * radius;
    const auto dot = juce::Rectangle<float> (2.0f * dotRadius, 2.0f * dotRadius).withCentre (centre);

    g.setColour (plum);
    g.fillEllipse (dot);
    g.setColour (mauve);
    g.drawEllipse (dot, 1.0f);

    Slider::paint (g);
}

void Knob::timerCallback()
{
    const auto value = getValue();
    const auto target = static_cast<float> ((value - getMinimum()) / (getMaximum() - getMinimum()));
    const auto next = displayedPosition + (target - displayedPosition) * 0.25f;
    displayedPosition = std::abs (next - target) < 0.001f ? target : next;

    valueLabel.setText (juce::String (value, 2), juce::dontSendNotification);
    repaint();
}
