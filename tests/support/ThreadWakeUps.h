#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace quorby::test
{
// How often a thread of this process (its folder in /proc/self/task) has gone to sleep and been
// woken again: its voluntary context switches.
inline long wakeUps (const juce::File& task)
{
    const auto status = task.getChildFile ("status").loadFileAsString();
    return status.fromFirstOccurrenceOf ("voluntary_ctxt_switches:", false, false).trim().getLargeIntValue();
}

inline long wakeUps (pid_t thread)
{
    return wakeUps (juce::File ("/proc/self/task/" + juce::String (thread)));
}
} // namespace quorby::test
