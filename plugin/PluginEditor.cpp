#include "PluginEditor.h"

#include "EmbeddedResources.h"

namespace
{
// The editor is a guest in the host's window, and the host's keys (its transport, its shortcuts)
// must reach the host: nothing here takes text, so no component, the framework's parts inside the
// controls included, takes the keyboard focus, on a click or by traversal. An open menu is a
// window of its own and keeps its keys while it is open.
void leaveKeysToHost (juce::Component& component)
{
    component.setWantsKeyboardFocus (false);
    component.setMouseClickGrabsKeyboardFocus (false);

    for (auto* child : component.getChildren())
        leaveKeysToHost (*child);
}
} // namespace

TarnhollowAudioProcessorEditor::TarnhollowAudioProcessorEditor (TarnhollowAudioProcessor& p) :
    AudioProcessorEditor (p),
    audioProcessor (p),
    saturationValueText (p.nextSmoothedValue (TarnhollowAudioProcessor::Smoothed::saturator)),
    saturationKnob ("Saturation", saturationValueText),
    outputValueText (p.nextSmoothedValue (TarnhollowAudioProcessor::Smoothed::output)),
    outputKnob ("Output", outputValueText),
    dryWetValueText (p.nextSmoothedValue (TarnhollowAudioProcessor::Smoothed::dryWet)),
    dryWetKnob ("Dry/Wet", dryWetValueText),
    saturationTypeBox ("Saturation Type",
                       p.parameters,
                       "saturationType",
                       { "Soft Clip", "Warm Tube", "Medium Clip", "Edge Fold", "Soft fold", "Hard Fold" }),
    oversamplingBox ("Oversampling", p.parameters, "oversampling", { "1x", "2x", "4x", "8x" })
{
    addAndMakeVisible (background);
    background.toBack();

    titleLabel = std::make_unique<juce::Label> ("plugin name", "Tarnhollow::Quorby");
    titleTypeface = quorby::resources::createTypeface();
    titleLabel->setFont (quorby::resources::fontWith (titleTypeface, 36.0f));
    titleLabel->setColour (juce::Label::textColourId, juce::Colour (0xa6ebe6ef));
    titleLabel->setJustificationType (juce::Justification::centred);

    // Adding two of the knobs here takes them out of knobRow, which still positions them.
    addAndMakeVisible (*titleLabel);
    addAndMakeVisible (bypassSwitch);
    addAndMakeVisible (saturationKnob);
    addAndMakeVisible (outputKnob);
    addAndMakeVisible (saturationTypeBox);
    addAndMakeVisible (oversamplingBox);
    addAndMakeVisible (knobRow);

    // Repainting the knobs and the switch every 16 ms then copies what lies beneath them from one
    // image instead of drawing it again.
    for (auto* knob : { &saturationKnob, &outputKnob, &dryWetKnob })
        knob->layOn (background);

    bypassSwitch.layOn (background);

    // In place before the attachment, so the state it sets on creation moves the switch too.
    bypassSwitch.onStateChange = [this] { bypassSwitch.targetPosition = bypassSwitch.getToggleState() ? 1.0f : 0.0f; };

    bypassAttachment = std::make_unique<ButtonAttachment> (audioProcessor.parameters, "bypass", bypassSwitch);
    saturationAttachment = std::make_unique<SliderAttachment> (audioProcessor.parameters, "saturator", saturationKnob);
    outputAttachment = std::make_unique<SliderAttachment> (audioProcessor.parameters, "output", outputKnob);
    dryWetAttachment = std::make_unique<SliderAttachment> (audioProcessor.parameters, "drywet", dryWetKnob);

    comboLookAndFeel = std::make_unique<CheckboxLookAndFeel>();
    saturationTypeBox.comboBox.setLookAndFeel (comboLookAndFeel.get());
    oversamplingBox.comboBox.setLookAndFeel (comboLookAndFeel.get());

    leaveKeysToHost (*this);

    setSize (800, 500);
}

TarnhollowAudioProcessorEditor::~TarnhollowAudioProcessorEditor()
{
    saturationTypeBox.comboBox.setLookAndFeel (nullptr);
    oversamplingBox.comboBox.setLookAndFeel (nullptr);
}

void TarnhollowAudioProcessorEditor::paint (juce::Graphics&) {}

void TarnhollowAudioProcessorEditor::showFrame (double seconds)
{
    for (auto due = frameTicks.dueAt (seconds); due > 0; --due)
    {
        bypassSwitch.tick();
        saturationKnob.tick();
        outputKnob.tick();
        dryWetKnob.tick();
    }
}

void TarnhollowAudioProcessorEditor::resized()
{
    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;

    juce::Grid grid;
    grid.templateRows = { Track (Fr (1)), Track (Fr (1)), Track (Fr (1)) };
    grid.templateColumns = { Track (Fr (1)), Track (Fr (1)), Track (Fr (1)) };
    grid.rowGap = juce::Grid::Px (10);
    grid.columnGap = juce::Grid::Px (10);
    grid.justifyItems = juce::Grid::JustifyItems::center;
    grid.alignItems = juce::Grid::AlignItems::center;

    grid.items = { juce::GridItem (saturationTypeBox).withArea (1, 1, 2, 2).withWidth (200.0f).withHeight (50.0f),
                   juce::GridItem (oversamplingBox).withArea (1, 3, 2, 4).withWidth (200.0f).withHeight (50.0f),
                   juce::GridItem (knobRow).withArea (2, 1, 3, 4).withHeight (550.0f),
                   juce::GridItem (bypassSwitch).withArea (3, 2, 4, 3).withWidth (100.0f).withHeight (60.0f) };

    grid.performLayout (getLocalBounds().reduced (10));

    titleLabel->setBounds (getLocalBounds().reduced (0, 20).removeFromTop (30));
    background.setBounds (getLocalBounds());
}
