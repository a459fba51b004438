#pragma once

#include <cstdint>
#include <string>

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

// The end of a "Not enough memory" message: "the machine has N MB" while usable is the physical
// memory, "the process may use N MB" where a limit makes it less.
std::string availableMemoryText(uint64_t usable);

}  // namespace velmor
