#pragma once

#include <vector>

// The signals the guide's measurements feed the plug-in. Every one leaves the first host blocks
// quiet or steady: the first block after a change of curve or factor carries no wet signal.
namespace testSignals
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Where measurements start: well after the first block and the filters' settling.
constexpr int settle = 8192;

std::vector<float> sine (double frequency, float amplitude, double seconds);

// Held at -1 for `settle` samples, then a straight line from -1 to +1 over `rampLength` samples.
constexpr int rampLength = 48000;
std::vector<float> ramp();

// What a measurement reads of a rendered signal: everything from `settle` on.
std::vector<float> fromSettle (const std::vector<float>& rendered);

// One sample of `level` at `settle`, silence elsewhere.
constexpr float impulseLevel = 1.0e-3f;
std::vector<float> impulse (int length);
} // namespace testSignals
