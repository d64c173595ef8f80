#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::detail
{
// JUCE's own step of its message loop (the build permits no modal loops to call it for us).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);

// Its wait for the next event of the message loop, with a timeout.
void waitForNextMessageOnSystemQueue (int timeoutMs);
} // namespace juce::detail

namespace quorby::test
{
// Delivers the messages already posted to the message thread, such as a button's click.
inline void deliverPendingMessages()
{
    for (int i = 0; i < 100 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Runs a control's 16 ms tick directly, the way the frames of its editor's window would.
template <typename Animated> void tick (Animated& component, int times = 1)
{
    for (int i = 0; i < times; ++i)
        component.tick();
}

inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// Largest per-channel difference between two colours (0 to 255).
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()),
                       std::abs (a.getAlpha() - b.getAlpha()));
}

// Sends a press and release at a point of `target` (in its coordinates), as the mouse would.
inline void click (juce::Component& target, juce::Point<float> at, juce::Point<float> dragTo = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const auto event = [&] (juce::Point<float> p, juce::ModifierKeys mods)
    { return juce::MouseEvent (source, p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, at, now, 1, false); };

    const auto pressed = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    target.mouseDown (event (at, pressed));

    if (dragTo != juce::Point<float>())
        target.mouseDrag (event (dragTo, pressed));

    target.mouseUp (event (dragTo != juce::Point<float>() ? dragTo : at, juce::ModifierKeys()));
}
} // namespace quorby::test
