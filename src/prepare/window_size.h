#pragma once

#include <cstdint>

namespace velmor {

// The window size of the ranking: a requested size of 0 is derived from the number of cases
// (trunc(trunc((c - 2779)^0.35948) * 1.04717), the difference taken modulo 2^32); any size is
// then clamped to 25..300.
uint32_t deriveWindowSize(uint32_t requested, int32_t caseCount);

}  // namespace velmor
