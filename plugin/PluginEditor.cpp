#include "PluginEditor.h"

TarnhollowAudioProcessorEditor::TarnhollowAudioProcessorEditor (TarnhollowAudioProcessor& p)
    : AudioProcessorEditor (p), audioProcessor (p)
{
    setSize (800, 500);
}

TarnhollowAudioProcessorEditor::~TarnhollowAudioProcessorEditor() = default;

void TarnhollowAudioProcessorEditor::paint (juce::Graphics&) {}

void TarnhollowAudioProcessorEditor::resized() {}
