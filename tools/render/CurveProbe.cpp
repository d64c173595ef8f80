#include "CurveProbe.h"

std::vector<plotter::Series> probeCurves (HostedQuorby& host, double sampleRate)
{
    constexpr int length = 4096, settle = 64;

    auto& plugin = host.instance();
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);

    const juce::StringArray names {
        "tanh", "atan", "cubic soft clipper", "triangle wavefolding", "sine wavefolding", "BLAMP fold"
    };
    std::vector<plotter::Series> curves;

    for (int type = 0; type < names.size(); ++type)
    {
        host.set ("saturationType", juce::String (type));
        host.set ("oversampling", "1x");
        host.set ("drywet", "1");
        host.set ("bypass", "off");
        plugin.prepareToPlay (sampleRate, length);

        juce::AudioBuffer<float> block (2, length);
        juce::MidiBuffer midi;
        block.clear();
        plugin.processBlock (block, midi); // the first block after a change is the dry one

        for (int i = 0; i < length; ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, -1.5f + 3.0f * (float) i / (length - 1));

        const auto ramp = block;
        plugin.processBlock (block, midi);

        // The first samples follow the jump from silence to -1.5 through the low-pass; skip them.
        plotter::Series series { names[type], {} };

        for (int i = settle; i < length; ++i)
            series.points.emplace_back (ramp.getSample (0, i), block.getSample (0, i));

        // Drawn point by point, hundreds of segments shorter than the line is wide showed their
        // joints as small steps wherever a nearly flat curve crosses a pixel row (tanh near -1.2).
        // Kept to the points a 1000 x 600 picture can show, the corners stay and the steps go.
        curves.push_back (plotter::simplified (series, 3.0 / 880.0, 2.5 / 480.0, 0.2));
    }

    plugin.releaseResources();
    plugin.setStateInformation (saved.getData(), (int) saved.getSize());
    return curves;
}
