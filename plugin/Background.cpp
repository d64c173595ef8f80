#include "Background.h"

#include "EmbeddedResources.h"

#include <algorithm>

Background::Background() :
    logo (quorby::resources::loadLogo())
{
}

Background::~Background() = default;

void Background::paint (juce::Graphics& g)
{
    paintUnder (g, *this);
}

void Background::resized() {}

void Background::addFixedPart (juce::Component& control, std::function<void (juce::Graphics&)> paintFixed)
{
    fixedParts.push_back ({ &control, std::move (paintFixed), {} });
    surface = {};
}

void Background::paintUnder (juce::Graphics& g, const juce::Component& c)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    updateSurface (scale);

    // Only the part under the clip: to draw an image, the renderer first turns the whole area it
    // covers into an edge table and cuts everything outside the clip region out of it.
    const auto origin = areaOf (c).getPosition();
    const auto part =
        ((g.getClipBounds() + origin).toFloat() * scale).getSmallestIntegerContainer().getIntersection (surface.getBounds());

    if (part.isEmpty())
        return;

    g.setOpacity (1.0f);
    g.drawImageTransformed (
        surface.getClippedImage (part),
        juce::AffineTransform::translation (part.getPosition().toFloat()).scaled (1.0f / scale).translated (-origin.toFloat()));
}

juce::Rectangle<int> Background::areaOf (const juce::Component& c) const
{
    return getLocalArea (&c, c.getLocalBounds());
}

void Background::updateSurface (float scale)
{
    const auto size = (getLocalBounds().toFloat() * scale).getSmallestIntegerContainer();
    const auto partsInPlace = std::all_of (
        fixedParts.begin(), fixedParts.end(), [this] (const FixedPart& part) { return areaOf (*part.control) == part.drawnAt; });

    if (surface.getBounds() == size && juce::exactlyEqual (surfaceScale, scale) && partsInPlace)
        return;

    surface = juce::Image (juce::Image::ARGB, juce::jmax (1, size.getWidth()), juce::jmax (1, size.getHeight()), true);
    surfaceScale = scale;

    juce::Graphics g (surface);
    g.addTransform (juce::AffineTransform::scale (scale));
    paintSurface (g);

    // Each part is drawn as the control's own painting would draw it in the window: from the same
    // origin and inside the control's bounds, so that its pixels come out the same.
    for (auto& part : fixedParts)
    {
        part.drawnAt = areaOf (*part.control);
        const juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (part.drawnAt.getPosition());

        if (g.reduceClipRegion (part.control->getLocalBounds()))
            part.paint (g);
    }
}

void Background::paintSurface (juce::Graphics& g) const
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
