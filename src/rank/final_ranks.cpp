#include "rank/final_ranks.h"

namespace velmor {

void assignFinalRanks(CaseVectors& cases, int32_t lastLevel, bool noRescale) {
  int32_t minimum = 1874919424;
  int32_t maximum = -1874919424;
  for (int32_t& rank : cases.caseRank) {
    if (rank == 0) rank = lastLevel;
    if (rank < minimum) minimum = rank;
    if (rank > maximum) maximum = rank;
  }
  const size_t count = cases.caseRank.size();
  if (count == 0) return;  // the bounds never moved from their starting values
  if (noRescale) {
    for (size_t u = 0; u < count; ++u) cases.caseRank01[u] = static_cast<float>(cases.caseRank[u]);
    return;
  }
  // With a single level the spread is zero: every case is on the best level present.
  const double spread = maximum - minimum;
  for (size_t u = 0; u < count; ++u) {
    const double share = spread > 0 ? (cases.caseRank[u] - minimum) / spread : 0.0;
    cases.caseRank01[u] = static_cast<float>(1.0 - share);
  }
}

std::string unplacedCasesWarning(int64_t unplaced, int32_t lastLevel, Direction direction) {
  return "Warning: " + std::to_string(unplaced) + " cases could not be separated and all got the last level " +
         std::to_string(lastLevel) +
         " (under weak dominance identical cases dominate each other; --direction " +
         std::to_string(direction.strictCounterpart().number) + " ranks them by strict dominance)";
}

}  // namespace velmor
