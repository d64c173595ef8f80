/*
 * Keeps a fixed table of file paths that a signal handler deletes before the program ends. add and
 * remove maintain the table in normal running; the handler only reads it, and the used flag of
 * each slot tells it which paths are complete.
 */
#include "InterruptCleanup.h"

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace interruptCleanup
{
namespace
{
// Fixed storage: the handler may only read memory that nothing frees, and may only call
// async-signal-safe functions (unlink, sigaction, raise).
struct Slot
{
    std::atomic<bool> used { false };
    char path[PATH_MAX] {};
};

std::array<Slot, 72> slots;
std::mutex registering;

extern "C" void onSignal (int number)
{
    for (auto& slot : slots)
        if (slot.used.load (std::memory_order_acquire))
            ::unlink (slot.path);

    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset (&standard.sa_mask);
    // With the default action restored, the raised signal ends the program; it is blocked while
    // the handler runs, so it takes effect on return.
    sigaction (number, &standard, nullptr);
    raise (number);
}
} // namespace

void install()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    sigaddset (&action.sa_mask, SIGINT);
    sigaddset (&action.sa_mask, SIGTERM);

    for (const auto number : { SIGINT, SIGTERM })
        sigaction (number, &action, nullptr);
}

int add (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    const std::lock_guard lock (registering);

    for (size_t i = 0; i < slots.size(); ++i)
    {
        auto& slot = slots[i];

        if (! slot.used.load (std::memory_order_relaxed) && path.size() < sizeof (slot.path))
        {
            // The path is written before used is set with release order, so the handler cannot see
            // a half-written one.
            std::memcpy (slot.path, path.c_str(), path.size() + 1);
            slot.used.store (true, std::memory_order_release);
            return (int) i;
        }
    }

    return -1;
}

void remove (int slot)
{
    if (slot >= 0)
        slots[(size_t) slot].used.store (false, std::memory_order_release);
}
} // namespace interruptCleanup
