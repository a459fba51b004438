// Fuzz target: the link-file reader with any number of rank values. See fuzz_checks.h for how the input's bytes
// are used.
#include <cstddef>
#include <cstdint>

#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmor::fuzz::abortOnProblem(velmor::fuzz::fuzzLinkFile(data, size));
  return 0;
}
