/*
 * Keeps the palette in the look-and-feel's own colour table: the constructor fills it, and the box
 * drawing looks each colour up again by ID, while the popup menu entries serve the inherited menu
 * drawing.
 */
#include "CheckboxLookAndFeel.h"

CheckboxLookAndFeel::CheckboxLookAndFeel()
{
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff210337));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff83629b));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (0xffaa94bb));
    setColour (juce::ComboBox::textColourId, juce::Colours::white);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff5f406d));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffaa94bb));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::black);
}

CheckboxLookAndFeel::~CheckboxLookAndFeel() = default;

void CheckboxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    // Colours come from the look-and-feel itself, never from the box, and the pressed state
    // looks the same as the resting one.
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    const juce::Rectangle<float> box (0.0f, 0.0f, w, h);

    g.setColour (findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (findColour (juce::ComboBox::outlineColourId));
    // Stroked after the fill so that it stays on top; the line is centred on the box's edge, half
    // its thickness inside.
    g.drawRoundedRectangle (box, 5.0f, 2.0f);

    juce::Path arrow;
    // A fixed 10 by 7 triangle pointing down, tied to the right edge and mid-height: a 100 by 30
    // box gives (85, 11), (95, 11) and (90, 18).
    arrow.addTriangle (w - 15.0f, h * 0.5f - 4.0f, w - 5.0f, h * 0.5f - 4.0f, w - 10.0f, h * 0.5f + 3.0f);
    g.setColour (findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrow);
}
