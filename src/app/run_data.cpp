#include "app/run_data.h"

namespace velmor {

CaseVectors makeCaseVectors(int32_t caseCount) {
  const auto count = static_cast<size_t>(caseCount);
  return CaseVectors{std::vector<int32_t>(count), std::vector<int32_t>(count), std::vector<float>(count),
                     std::vector<int32_t>(count)};
}

}  // namespace velmor
