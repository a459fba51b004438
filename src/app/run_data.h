#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmor {

// [variable][case] single-precision values: row k is the k-th kept column of the input table.
using ValueMatrix = std::vector<std::vector<float>>;

// The per-case results of a ranking run, all in case order (position u is case u).
struct CaseVectors {
  std::vector<int32_t> caseNo;     // u
  std::vector<int32_t> caseRank;   // level, 1 = best
  std::vector<float> caseRank01;   // rank value
  std::vector<int32_t> caseFlag;   // 1 while the case has no level
};

// Four vectors of caseCount zeros.
CaseVectors makeCaseVectors(int32_t caseCount);

}  // namespace velmor
