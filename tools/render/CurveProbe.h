#pragma once

#include "HostedQuorby.h"
#include "Plotter.h"

#include <vector>

// The six transfer curves, probed through the loaded plug-in itself: a slow ramp from -1.5 to
// 1.5 at 1x with the wet signal alone, at the drive and output level as set. Leaves the
// plug-in's state as it found it.
std::vector<plotter::Series> probeCurves (HostedQuorby& host, double sampleRate);
