#pragma once

#include <cstdio>
#include <cstdlib>

// A fuzz target's check: says which rule broke, so that a finding explains itself, and stops.
inline void check (bool condition, const char* rule)
{
    if (condition)
        return;

    std::fprintf (stderr, "oracle: %s\n", rule);
    std::abort();
}
