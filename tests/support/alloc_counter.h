// A count of the allocations made so far, for the no-allocation tests.
#pragma once

#include <cstddef>

// Number of global operator new calls so far in this process (all threads).
std::size_t allocation_count();
