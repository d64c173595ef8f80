#include "Knob.h"

#include "Background.h"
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

juce::Rectangle<float> Knob::discBounds() const noexcept
{
    const auto area = knobArea.toFloat();
    const auto margin = 0.1f * radius();
    return { area.getX() + margin,
             area.getY() + margin,
             juce::jmax (area.getWidth() - 2.0f * margin, 0.0f),
             juce::jmax (area.getHeight() - 2.0f * margin, 0.0f) };
}

juce::Rectangle<float> Knob::dotBounds (float position) const noexcept
{
    // 0 points to the lower left, 0.5 straight up, 1 to the lower right: 270 degrees clockwise.
    const auto angle = juce::MathConstants<float>::pi * (0.75f + 1.5f * position);
    const auto centre =
        knobArea.toFloat().getCentre() + juce::Point<float> (std::cos (angle), std::sin (angle)) * (0.8f * radius());
    const auto dotRadius = 0.25f * radius();
    return juce::Rectangle<float> (2.0f * dotRadius, 2.0f * dotRadius).withCentre (centre);
}

float Knob::radius() const noexcept
{
    return 0.4f * static_cast<float> (juce::jmin (knobArea.getWidth(), knobArea.getHeight()));
}

void Knob::layOn (Background& surface)
{
    backdrop = &surface;
    backdrop->addFixedPart (*this, [this] (juce::Graphics& g) { paintDisc (g); });
    setOpaque (true);
}

void Knob::paint (juce::Graphics& g)
{
    // The slider's own drawing is left out: its layout is never run, so it would draw nothing.
    if (backdrop != nullptr)
        backdrop->paintUnder (g, *this);
    else
        paintDisc (g);

    const auto dot = dotBounds (displayedPosition);
    g.setColour (plum);
    g.fillEllipse (dot);
    g.setColour (mauve);
    g.drawEllipse (dot, 1.0f);
}

void Knob::paintDisc (juce::Graphics& g) const
{
    const auto disc = discBounds();
    g.setColour (lilac);
    g.fillEllipse (disc);
    g.setColour (mauve);
    g.drawEllipse (disc, 3.0f);
}

void Knob::tick()
{
    const auto value = getValue();
    const auto target = static_cast<float> ((value - getMinimum()) / (getMaximum() - getMinimum()));
    const auto next = displayedPosition + (target - displayedPosition) * 0.25f;
    const auto previousDot = dotBounds (displayedPosition);
    displayedPosition = std::abs (next - target) < 0.001f ? target : next;

    // The read-out shows two decimals from the first tick on, and is only set again when the value
    // has changed.
    if (value != shownValue)
    {
        shownValue = value;
        valueLabel.setText (juce::String (value, 2), juce::dontSendNotification);
    }

    // Only the dot moves: where it was and where it is now, with its outline's anti-aliased edge.
    // A knob that draws its own disc repaints to its right edge: JUCE's rasteriser shades the last
    // pixel a shape crosses at a clip's right edge a little short, so an area that cut through the
    // disc would not draw it as a whole frame does.
    const auto moved = previousDot.getUnion (dotBounds (displayedPosition)).expanded (1.0f).getSmallestIntegerContainer();
    repaint (backdrop != nullptr ? moved : moved.withRight (getWidth()));
}
