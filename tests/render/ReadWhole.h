#pragma once

#include "InputFile.h"

#include <gtest/gtest.h>

namespace quorby::test
{
// A whole audio file as quorby-render reads it; a file it refuses or that ends early fails the
// test that reads it.
inline juce::AudioBuffer<float> readWhole (const juce::File& file)
{
    auto opened = InputFile::open (file);

    if (auto* error = std::get_if<juce::String> (&opened))
    {
        ADD_FAILURE() << error->toStdString();
        return {};
    }

    auto& input = *std::get<std::unique_ptr<InputFile>> (opened);
    juce::AudioBuffer<float> audio (input.numChannels(), (int) input.lengthInFrames());
    EXPECT_EQ (input.read (audio), audio.getNumSamples()) << file.getFileName();
    EXPECT_FALSE (input.endedEarly()) << file.getFileName();
    return audio;
}
} // namespace quorby::test
