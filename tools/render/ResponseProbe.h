#pragma once

#include "HostedQuorby.h"
#include "Plotter.h"

#include <vector>

// The plug-in's magnitude response at its current settings for a low-level signal, where the
// curves are nearly linear: a -60 dBFS impulse through the loaded plug-in at each oversampling
// factor, from 20 Hz to Nyquist. It shows what the dry/wet mix does at each factor, since the dry
// path is not delayed to match the oversampled wet path. Leaves the plug-in's state as it found it.
namespace responseProbe
{
constexpr float impulseLevel = 1.0e-3f;

// One series per factor (1x, 2x, 4x, 8x), in dB relative to unity gain, log-spaced in frequency.
std::vector<plotter::Series> measure (HostedQuorby& host, double sampleRate, int blockSize);
} // namespace responseProbe
