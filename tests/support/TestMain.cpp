#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One JUCE initialisation (message manager included) for the whole run.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
