#pragma once

#include <cstdint>

namespace velmor {

// The machine's physical memory in bytes (the largest value when it cannot be told). Checked
// before large allocations: on a system that overcommits, an allocation beyond it would succeed
// and the process be killed while filling it.
uint64_t physicalMemoryBytes();

// The memory the process may still take, in bytes: the least of the physical memory, what its
// limits on address space and data size leave beside what it holds of each, and what the memory
// limits of its cgroup and of the cgroups above it leave beside their usage (less the file cache
// the system may drop, as far as it is told). A limit that cannot be read counts as none. Reads a
// few small files of /proc and /sys on every call.
uint64_t usableMemoryBytes();

}  // namespace velmor
