#pragma once

#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>

// The compiled-in font and logo, reached by array and size; nothing is read from disk.
namespace quorby::resources
{
// Each caller makes its own typeface; null if the bytes do not decode (labels then fall back
// to the default typeface at the same height).
inline juce::Typeface::Ptr createTypeface()
{
    return juce::Typeface::createSystemTypefaceFor (BinaryData::JetBrainsMonoMedium_ttf,
                                                    static_cast<size_t> (BinaryData::JetBrainsMonoMedium_ttfSize));
}

inline juce::Font fontWith (const juce::Typeface::Ptr& typeface, float height)
{
    return juce::Font (juce::FontOptions (14.0f, juce::Font::plain).withTypeface (typeface).withHeight (height));
}

// An invalid image if the PNG does not decode.
inline juce::Image loadLogo()
{
    return juce::ImageFileFormat::loadFrom (BinaryData::logo_png, static_cast<size_t> (BinaryData::logo_pngSize));
}
} // namespace quorby::resources
