#include "Background.h"

#include "EmbeddedResources.h"

Background::Background() :
    logo (quorby::resources::loadLogo())
{
}

Background::~Background() = default;

void Background::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff210337), 0.0f, 0.0f, juce::Colour (0xff140228), 0.0f, h, false));
    g.fillRect (getLocalBounds());

    g.setColour (juce::Colour (0x26000000));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);

    if (! logo.isValid())
        return;

    g.setOpacity (0.12f);
    const auto logoWidth = 0.25f * w;
    const auto logoHeight = static_cast<float> (logo.getHeight()) / static_cast<float> (logo.getWidth()) * logoWidth;
    g.drawImage (logo, juce::Rectangle<float> ((w - logoWidth) / 1.1f, h - logoHeight - 15.0f, logoWidth, logoHeight));
}

void Background::resized() {}
