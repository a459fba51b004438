// Fuzz target: the engines on small matrices full of ties and duplicates, against the reference engine and their
// invariants. See fuzz_checks.h for how the input's bytes are used.
#include <cstddef>
#include <cstdint>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmor::fuzz::abortOnProblem(velmor::fuzz::fuzzEngines(data, size));
  return 0;
}
