#pragma once

#include <cstdint>

namespace velmor {

// The machine's physical memory in bytes (the largest value when it cannot be told). Checked
// before large allocations: on a system that overcommits, an allocation beyond it would succeed
// and the process be killed while filling it.
uint64_t physicalMemoryBytes();

}  // namespace velmor
