#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>

namespace quorby::test
{
// Every client of the framework hears of each top-level window that any client makes on its
// display (the framework watches the root window's children), and each such event wakes its
// message thread: other programs' windows on a shared display (the other tests, a desktop) made
// up to twice the wake-ups a frame, and hundreds in an idle second with many tests in parallel.
// Test programs that count wake-ups run on an X server of their own, which ends itself
// (-terminate) once the last client, the program, has gone. As a test environment, it is up
// before the first X connection, which the framework makes when a test first needs one.
class OwnXServer : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE (server.start (juce::StringArray { "Xvfb", "-displayfd", "1", "-terminate", "-screen", "0", "1280x1024x24" },
                                   juce::ChildProcess::wantStdOut))
            << "Xvfb did not start";

        // It writes its display's number once it accepts clients.
        juce::String number;

        for (char c = 0; server.readProcessOutput (&c, 1) == 1 && c != '\n';)
            number << c;

        ASSERT_TRUE (number.containsOnly ("0123456789") && number.isNotEmpty()) << "Xvfb gave no display";
        setenv ("DISPLAY", (":" + number).toRawUTF8(), 1);
    }

private:
    juce::ChildProcess server;
};
} // namespace quorby::test
