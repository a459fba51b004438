// Fuzz target: the whole input phase on an arbitrary table in every layout, then preparation and, for small
// tables, the fast and sorting engines. See fuzz_checks.h for how the input's bytes are used.
#include <cstddef>
#include <cstdint>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmor::fuzz::abortOnProblem(velmor::fuzz::fuzzInputTable(data, size));
  return 0;
}
