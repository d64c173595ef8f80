/*
 * Gives tests typed access to the editor's controls by their position among its children, and
 * drives their animations by hand. Each accessor looks its child up afresh and casts it, so a
 * change in the order the editor adds its children has to be matched here.
 */
#pragma once

#include "GuiHelpers.h"
#include "PluginEditor.h"

namespace quorby::test
{
// The editor's children, reached through the z-order the editor promises.
struct EditorParts
{
    explicit EditorParts (TarnhollowAudioProcessorEditor& e) :
        editor (e)
    {
    }

    // The index must exist, as the pointer is dereferenced unchecked. A child of another type
    // makes the accessors' reference casts throw std::bad_cast.
    juce::Component& child (int index) const { return *editor.getChildComponent (index); }
    Background& background() const { return dynamic_cast<Background&> (child (0)); }
    juce::Label& title() const { return dynamic_cast<juce::Label&> (child (1)); }
    ToggleSwitch& bypass() const { return dynamic_cast<ToggleSwitch&> (child (2)); }
    Knob& saturation() const { return dynamic_cast<Knob&> (child (3)); }
    Knob& output() const { return dynamic_cast<Knob&> (child (4)); }
    CheckboxComboBox& typeBox() const { return dynamic_cast<CheckboxComboBox&> (child (5)); }
    CheckboxComboBox& oversamplingBox() const { return dynamic_cast<CheckboxComboBox&> (child (6)); }
    KnobTemplate3& knobRow() const { return dynamic_cast<KnobTemplate3&> (child (7)); }
    Knob& dryWet() const { return dynamic_cast<Knob&> (*knobRow().getChildComponent (0)); }

    juce::Rectangle<int> inEditor (juce::Component& c) const
    {
        // Bounds are relative to the parent, so the conversion starts there. This matters for the
        // dry/wet knob, which sits inside the knob row.
        return editor.getLocalArea (c.getParentComponent(), c.getBounds());
    }

    // One round of the controls' 16 ms ticks: the three knobs' glides and the switch's slide.
    void tickAnimations (int times = 1) const
    {
        for (int i = 0; i < times; ++i)
        {
            tick (dryWet());
            tick (saturation());
            tick (output());
            tick (bypass());
        }
    }

    TarnhollowAudioProcessorEditor& editor;
};
} // namespace quorby::test
