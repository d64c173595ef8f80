#pragma once

#include "HostedQuorby.h"

#include <cstdio>
#include <cstdlib>

// The built module, loaded once through the framework's VST3 hosting as a host loads it, and
// prepared for stereo blocks of `blockSize` at 48 kHz.
template <int blockSize> HostedQuorby& hostedInstance()
{
    // Never destroyed: the fuzzer exits without unwinding, and JUCE must outlive the instance.
    static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto* hosted = []
    {
        auto* h = new HostedQuorby();

        if (const auto error = h->load (juce::File (QUORBY_VST3_BUNDLE), 48000.0, blockSize, 2); error.isNotEmpty())
        {
            std::fprintf (stderr, "%s\n", error.toRawUTF8());
            std::abort();
        }

        h->instance().prepareToPlay (48000.0, blockSize);
        return h;
    }();
    juce::ignoreUnused (juce);
    return *hosted;
}
