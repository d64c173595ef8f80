#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <functional>

namespace quorby::test
{
// Runs `work` on a thread with a small stack: some hosts restore state on secondary threads,
// whose default stack on some systems is 512 KB or less.
inline void onSmallStack (std::function<void()> work)
{
    struct SmallStackThread final : juce::Thread
    {
        explicit SmallStackThread (std::function<void()> w) :
            juce::Thread ("small stack", 256 * 1024),
            work (std::move (w))
        {
        }
        void run() override { work(); }
        std::function<void()> work;
    };

    SmallStackThread thread (std::move (work));
    ASSERT_TRUE (thread.startThread());
    // No time limit of its own: under emulation (the ARM build's tests) a restore of a million
    // siblings takes minutes, and the test runner's limit catches a hang.
    ASSERT_TRUE (thread.waitForThreadToExit (-1));
}
} // namespace quorby::test
