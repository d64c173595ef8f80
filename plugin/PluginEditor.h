#pragma once

#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in window: a fixed 800 x 500 surface.
class TarnhollowAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit TarnhollowAudioProcessorEditor (TarnhollowAudioProcessor& p);
    ~TarnhollowAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    TarnhollowAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnhollowAudioProcessorEditor)
};
