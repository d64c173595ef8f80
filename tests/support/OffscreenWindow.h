#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace quorby::test
{
// Stands in for a window's peer without a display: it collects the areas a top-level component
// asks to repaint and paints only those into the image it keeps, the way JUCE's Linux peer
// repaints a window with the software renderer. The image is therefore what a host's window would
// show after each frame.
class OffscreenWindow final
{
public:
    explicit OffscreenWindow (juce::Component& c) :
        component (c),
        image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true),
        dirty (new DirtyAreas (c))
    {
        component.setCachedComponentImage (dirty); // owned by the component from here on
        paintAll();
    }

    ~OffscreenWindow() { component.setCachedComponentImage (nullptr); }

    // Repaints the areas asked for since the last frame and returns them.
    juce::RectangleList<int> paintDirty()
    {
        const auto region = std::exchange (dirty->region, {});

        if (! region.isEmpty())
            paint (region);

        return region;
    }

    void paintAll()
    {
        dirty->region.clear();
        paint (juce::RectangleList<int> (component.getLocalBounds()));
    }

    const juce::Image& getImage() const noexcept { return image; }

private:
    // The hook JUCE offers on every repaint request: a cached image that caches nothing, keeps
    // the requested areas and stops them travelling further up.
    struct DirtyAreas final : juce::CachedComponentImage
    {
        explicit DirtyAreas (juce::Component& c) :
            owner (c)
        {
        }

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }

        bool invalidate (const juce::Rectangle<int>& area) override
        {
            region.add (area);
            return false;
        }

        void releaseResources() override {}

        juce::Component& owner;
        juce::RectangleList<int> region;
    };

    void paint (const juce::RectangleList<int>& region)
    {
        // A window with an alpha channel starts each repainted area from transparent.
        for (const auto& area : region)
            image.clear (area);

        juce::LowLevelGraphicsSoftwareRenderer context (image, {}, region);
        juce::Graphics g (context);
        component.paintEntireComponent (g, true);
    }

    juce::Component& component;
    juce::Image image;
    DirtyAreas* dirty;

    JUCE_DECLARE_NON_COPYABLE (OffscreenWindow)
};
} // namespace quorby::test
