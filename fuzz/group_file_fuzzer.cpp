// Fuzz target: the group-file reader of layout 1. See fuzz_checks.h for how the input's bytes are used.
#include <cstddef>
#include <cstdint>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmor::fuzz::abortOnProblem(velmor::fuzz::fuzzGroupFile(data, size));
  return 0;
}
