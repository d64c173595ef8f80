/*
 * Computes four seconds of stereo from closed formulas, so the result is the same on every call.
 */
#include "DemoSignal.h"

namespace demoSignal
{
juce::AudioBuffer<float> make()
{
    const auto length = (int) (4.0 * sampleRate);
    juce::AudioBuffer<float> demo (2, length);

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / sampleRate;
        // Restarts at 1 on each whole second and falls to about 0.22 before the next.
        const auto envelope = std::exp (-1.5 * std::fmod (t, 1.0));
        const auto chord = std::sin (juce::MathConstants<double>::twoPi * 110.0 * t) +
                           0.6 * std::sin (juce::MathConstants<double>::twoPi * 164.8 * t) +
                           0.4 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t);
        // The frequency is the phase's slope, 200 + 1200t: 200 Hz at the start, 5000 Hz at 4 s.
        const auto sweep = std::sin (juce::MathConstants<double>::twoPi * (200.0 * t + 600.0 * t * t));
        demo.setSample (0, i, (float) (0.35 * envelope * chord + 0.25 * sweep));
        // The opposite sign puts the sweep in the side signal only. Peaks stay within 0.35 * 2.0 +
        // 0.25 = 0.95.
        demo.setSample (1, i, (float) (0.35 * envelope * chord - 0.25 * sweep));
    }

    return demo;
}
} // namespace demoSignal
