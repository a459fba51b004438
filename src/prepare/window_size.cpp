#include "prepare/window_size.h"

#include <algorithm>
#include <cmath>

namespace velmor {

uint32_t deriveWindowSize(uint32_t requested, int32_t caseCount) {
  uint32_t windowSize = requested;
  if (windowSize == 0) {
    // Unsigned on purpose: below 2779 cases the difference wraps around and the window ends
    // up at the upper bound.
    const uint32_t difference = static_cast<uint32_t>(caseCount) - 2779u;
    const double power = std::pow(static_cast<double>(difference), 0.35948);
    const auto truncated = static_cast<int32_t>(power);
    windowSize = static_cast<uint32_t>(truncated * 1.04717);
  }
  return std::clamp(windowSize, 25u, 300u);
}

}  // namespace velmor
