// The plug-in's own message thread on Linux, which runs the framework's messages and timers until
// a host attaches its run loop: idle, it must sleep rather than poll, while posted messages and
// timers still run at once, and stopping it (a host attaching, the module unloading) must not
// wait for the timeout of its wait.
// The X11 headers that the message thread needs define macros (None, Bool, Status) that would
// break the test framework's headers: those come first.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>

#include "support/OwnXServer.h"
#include "support/ThreadWakeUps.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unistd.h>

namespace
{
double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Runs `work` on the message thread and waits for it; false if it did not run within a second.
bool onMessageThread (std::function<void()> work)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync (
        [&]
        {
            work();
            done.signal();
        });
    return done.wait (1000);
}
} // namespace

using quorby::test::wakeUps;

// Its wake-ups are counted: where there is a display to connect to, the program uses an X server of
// its own, so that other programs' windows do not add to them. With none (the ARM tests under
// emulation), the framework makes no X connection at all.
[[maybe_unused]] const auto* const ownXServer =
    std::getenv ("DISPLAY") != nullptr ? ::testing::AddGlobalTestEnvironment (new quorby::test::OwnXServer) : nullptr;

TEST (PluginMessageThread, SleepsWhileIdleYetRunsMessagesAndTimersAtOnce)
{
    juce::detail::MessageThread thread;
    pid_t id = 0;
    ASSERT_TRUE (onMessageThread ([&] { id = gettid(); }));
    juce::Thread::sleep (200);

    // Polling every millisecond, as it used to, woke it about 900 times in a second.
    const auto before = wakeUps (id);
    juce::Thread::sleep (1000);
    EXPECT_LE (wakeUps (id) - before, 50) << "wake-ups in one idle second";

    const auto posted = now();
    auto ranAfter = -1.0;
    ASSERT_TRUE (onMessageThread ([&] { ranAfter = now() - posted; }));
    // Its wait times out after a second: well before that, the message must have woken it.
    EXPECT_LT (ranAfter, 500.0) << "ms before a message posted to the idle thread ran";

    struct Ticker final : juce::Timer
    {
        void timerCallback() override { ++ticks; }
        std::atomic<int> ticks { 0 };
    };

    Ticker ticker;
    ASSERT_TRUE (onMessageThread ([&] { ticker.startTimer (20); }));
    juce::Thread::sleep (1000);
    ASSERT_TRUE (onMessageThread ([&] { ticker.stopTimer(); }));
    EXPECT_GE (ticker.ticks.load(), 20) << "ticks of a 20 ms timer in a second";
}

TEST (PluginMessageThread, StopsAtOnceWhenIdle)
{
    auto thread = std::make_unique<juce::detail::MessageThread>();

    // As when a host attaches its run loop: the host's thread takes over at once.
    juce::Thread::sleep (300);
    auto start = now();
    thread->stop();
    EXPECT_FALSE (thread->isRunning());
    EXPECT_LT (now() - start, 500.0) << "ms to stop the idle thread";

    // As when the module is unloaded.
    thread->start();
    juce::Thread::sleep (300);
    start = now();
    thread.reset();
    EXPECT_LT (now() - start, 500.0) << "ms to destroy the idle thread";
}
