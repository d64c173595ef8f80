#pragma once

#include "GuiHelpers.h"

#include <utility>

namespace quorby::test
{
// A window on the desktop without a display, whose frames come when the test asks. It stands in
// for a host's window: components inside it find it as their peer, its frame listeners are what
// a real window calls at each refresh of the display, it keeps the areas it is asked to repaint,
// telling those asked during a frame from those asked between frames, and the mouse events sent
// to it reach its components as a host's would.
class FrameWindow final : public juce::Component
{
public:
    explicit FrameWindow (juce::Component& content)
    {
        setSize (content.getWidth(), content.getHeight());
        addAndMakeVisible (content);
        setVisible (true);
        addToDesktop (0);
    }

    ~FrameWindow() override
    {
        removeFromDesktop();
        removeAllChildren();
    }

    // Shows one frame at `seconds`: calls the frame listeners and returns the areas asked to be
    // repainted while it ran, which the window would then paint in one pass.
    juce::RectangleList<int> showFrame (double seconds)
    {
        auto& peer = framePeer();
        peer.inFrame = true;
        peer.showFrame (seconds);
        peer.inFrame = false;
        return std::exchange (peer.duringFrame, {});
    }

    // The areas asked to be repainted since the last frame ended, outside any frame.
    juce::RectangleList<int> repaintsBetweenFrames() { return std::exchange (framePeer().betweenFrames, {}); }

    // A press of the left button at `from` (in the window), moved to `to` and released there, with
    // the messages it posted delivered. Each comes well after the last, never as a double-click.
    void click (juce::Point<float> from, juce::Point<float> to)
    {
        const auto pressed = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        sendMouse (from, {});
        sendMouse (from, pressed);

        for (int step = 1; step <= 4; ++step)
            sendMouse (from + (to - from) * (float) step / 4.0f, pressed);

        sendMouse (to, {});
        deliverPendingMessages();
    }

private:
    struct Peer final : juce::ComponentPeer
    {
        Peer (juce::Component& c, int windowStyle) :
            juce::ComponentPeer (c, windowStyle)
        {
        }

        void showFrame (double seconds) { callVBlankListeners (seconds); }

        void repaint (const juce::Rectangle<int>& area) override { (inFrame ? duringFrame : betweenFrames).add (area); }

        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        bool isShowing() const override { return true; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool) override {}
        void toBehind (juce::ComponentPeer*) override {}
        // Like a host's window the user clicked in, it takes the keyboard focus when asked.
        bool isFocused() const override { return focused; }
        void grabFocus() override { focused = true; }
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

        juce::Rectangle<int> bounds;
        bool inFrame = false, focused = false;
        juce::RectangleList<int> duringFrame, betweenFrames;
    };

    Peer& framePeer() { return dynamic_cast<Peer&> (*getPeer()); }

    void sendMouse (juce::Point<float> at, juce::ModifierKeys buttons)
    {
        mouseTime += 1000;
        framePeer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                      at,
                                      buttons,
                                      juce::MouseInputSource::defaultPressure,
                                      juce::MouseInputSource::defaultOrientation,
                                      mouseTime);
    }

    juce::int64 mouseTime = juce::Time::currentTimeMillis();

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new Peer (*this, styleFlags); }
};
} // namespace quorby::test
