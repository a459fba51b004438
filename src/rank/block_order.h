#pragma once

#include <cstdint>
#include <vector>

#include "core/run_data.h"

namespace velmor {

// The blocks 0, 1, ..., blockCount - 1 in turn.
std::vector<uint32_t> naturalBlockOrder(size_t blockCount);

// An order in which to check the blocks of the rows so that a would-be dominator that fails is
// rejected early. Neighbouring cases are paired up as a window would pair them, the one with
// the larger sum (sums: rowSums) as the would-be dominator; the block that rejects the most
// pairs comes first, then the block that rejects the most of the pairs left, and so on; blocks
// that reject none follow in turn. The order decides how fast a test ends, never its outcome.
std::vector<uint32_t> rejectingBlocksFirst(const CaseRows& rows, const std::vector<double>& sums);

}  // namespace velmor
