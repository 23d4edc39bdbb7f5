#pragma once

#include <cstddef>

// Number of global operator new calls so far in this process (all threads).
std::size_t allocation_count();
