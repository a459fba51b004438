#pragma once

// The address space this process holds, from /proc/self/status (VmSize); 0 when it cannot be read.
#include <cstdint>
#include <fstream>
#include <string>

namespace velmor::testing {

inline uint64_t addressSpaceBytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  uint64_t kilobytes = 0;
  while (status >> word) {
    if (word == "VmSize:" && status >> kilobytes) return kilobytes << 10;
  }
  return 0;
}

}  // namespace velmor::testing
