#pragma once

#include <cstddef>

namespace quorby::test
{
// Counts heap allocations made on the calling thread while an instance is alive.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t count() const;

    // False in sanitizer builds, whose runtimes own the allocation functions.
    static constexpr bool available()
    {
#if QUORBY_SANITIZED
        return false;
#else
        return true;
#endif
    }

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;
};
} // namespace quorby::test
