#pragma once

#include <cstdint>

namespace velmor {

// A windowSize of 0 is derived from the number of cases (trunc(trunc((c - 2779)^0.35948) *
// 1.04717), the difference taken modulo 2^32); any value is then clamped to 25..300.
void deriveWindowSize(uint32_t& windowSize, int32_t caseCount);

}  // namespace velmor
