#include "rank/sort_ranking.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "rank/dominance_kernel.h"
#include "rank/final_ranks.h"
#include "rank/progress.h"
#include "rank/row_sums.h"

namespace velmor {
namespace {

// Descending sums, then descending values, then ascending case number: a strict dominator is
// at least as large everywhere and larger somewhere, so it always comes first.
std::vector<int32_t> dominatorsFirstOrder(const CaseRows& rows) {
  const std::vector<double> sums = rowSums(rows);
  std::vector<int32_t> order(rows.caseCount);
  std::iota(order.begin(), order.end(), 0);
  const size_t length = rows.stride;
  std::sort(order.begin(), order.end(), [&rows, &sums, length](int32_t a, int32_t b) {
    const auto first = static_cast<size_t>(a);
    const auto second = static_cast<size_t>(b);
    if (sums[first] != sums[second]) return sums[first] > sums[second];
    const float* x = rows.row(first);
    const float* y = rows.row(second);
    for (size_t k = 0; k < length; ++k) {
      if (x[k] != y[k]) return x[k] > y[k];
    }
    return a < b;
  });
  return order;
}

}  // namespace

int32_t rankBySorting(CaseVectors& cases, const CaseRows& rows, int32_t noRescale, std::ostream& out) {
  const size_t count = rows.caseCount;
  for (size_t u = 0; u < count; ++u) {
    cases.caseNo[u] = static_cast<int32_t>(u);
    cases.caseFlag[u] = 0;
  }
  const DominanceKernel dominates = strictDominanceKernel();
  const size_t blockCount = rows.stride / rowAlignment;
  std::vector<std::vector<int32_t>> levels;

  // Members joined in dominance order, so the newest are the closest to the case tested.
  const auto levelDominates = [&](const std::vector<int32_t>& level, const float* row) {
    for (auto member = level.rbegin(); member != level.rend(); ++member) {
      if (dominates(rows.row(static_cast<size_t>(*member)), row, blockCount)) return true;
    }
    return false;
  };

  const std::vector<int32_t> order = dominatorsFirstOrder(rows);
  const size_t progressStep = std::max<size_t>(count / 100, 1);
  for (size_t index = 0; index < count; ++index) {
    const auto c = static_cast<size_t>(order[index]);
    const float* row = rows.row(c);
    // A level that holds a dominator of the case is preceded only by such levels.
    size_t low = 0;
    size_t high = levels.size();
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      if (levelDominates(levels[middle], row)) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (low == levels.size()) levels.emplace_back();
    levels[low].push_back(order[index]);
    cases.caseRank[c] = static_cast<int32_t>(low + 1);
    if ((index + 1) % progressStep == 0 && index + 1 < count) {
      printSortProgressLine(out, static_cast<int32_t>(levels.size()),
                            static_cast<double>(index + 1) * 100.0 / static_cast<double>(count));
    }
  }

  const auto lastLevel = static_cast<int32_t>(levels.size());
  assignFinalRanks(cases, lastLevel, noRescale);
  printSortFinalLine(out, lastLevel);
  return lastLevel;
}

}  // namespace velmor
