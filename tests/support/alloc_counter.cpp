// Counting every allocation of the process, for the tests that show a path allocates nothing.
#include "support/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The test binary counts every allocation, so a test can prove that a
// steady tick or frame allocates nothing.
namespace {
std::atomic<std::size_t> allocations{0};
}

std::size_t allocation_count()
{
    return allocations.load(std::memory_order_relaxed);
}

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
