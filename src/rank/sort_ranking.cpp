#include "rank/sort_ranking.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "rank/block_order.h"
#include "rank/dominance_kernel.h"
#include "rank/final_ranks.h"
#include "rank/progress.h"

namespace velmor {
namespace {

// Descending sums, then descending values, then ascending case number: a strict dominator is
// at least as large everywhere and larger somewhere, so it always comes first.
std::vector<int32_t> dominatorsFirstOrder(const CaseRows& rows, const std::vector<double>& sums) {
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

// How many values of each row the levels keep side by side: whole blocks of the kernels' width.
constexpr size_t sampleBlocks = 4;
constexpr size_t sampleCount = sampleBlocks * rowAlignment;

// One level of the sort: its members in the order they joined, and their sampled values.
struct SortLevel {
  std::vector<int32_t> members;
  std::vector<float> samples;  // sampleCount values per member
};

// sampleCount positions spread evenly over the values of a row (repeated for short rows); none
// for rows without values.
std::vector<size_t> sampledPositions(const CaseRows& rows) {
  const size_t length = rows.weighted ? 2 * rows.variableCount : rows.variableCount;
  if (length == 0) return {};
  std::vector<size_t> positions(sampleCount);
  for (size_t k = 0; k < sampleCount; ++k) positions[k] = k * length / sampleCount;
  return positions;
}

}  // namespace

int32_t rankBySorting(CaseVectors& cases, const ComparedRows& compared, const RankingSettings& settings,
                      std::ostream& out) {
  const CaseRows& rows = compared.rows;
  const size_t count = rows.caseCount;
  for (size_t u = 0; u < count; ++u) {
    cases.caseNo[u] = static_cast<int32_t>(u);
    cases.caseFlag[u] = 0;
  }
  const DominanceKernel dominates = compared.dominates;
  const DominanceKernel atLeast = weakDominanceKernel();
  const size_t blockCount = compared.blockCount;
  const std::vector<size_t> sampled = sampledPositions(rows);
  const std::vector<uint32_t> sampleOrder = naturalBlockOrder(sampleBlocks);
  const std::vector<double>& sums = compared.sums;
  const std::vector<uint32_t>& blockOrder = compared.blockOrder;
  std::vector<SortLevel> levels;

  // A dominator is at least as large on the sampled values too: the levels keep those side by
  // side, so most members are ruled out without touching their rows. Members are tried newest
  // first, since they joined in dominance order and are the closest to the case tested.
  float caseSample[sampleCount] = {};
  const auto levelDominates = [&](const SortLevel& level, const float* row) {
    for (size_t member = level.members.size(); member-- > 0;) {
      if (!atLeast(&level.samples[member * sampleCount], caseSample, sampleOrder.data(), sampleBlocks)) continue;
      if (dominates(rows.row(static_cast<size_t>(level.members[member])), row, blockOrder.data(), blockCount)) return true;
    }
    return false;
  };

  const std::vector<int32_t> order = dominatorsFirstOrder(rows, sums);
  const size_t progressStep = std::max<size_t>(count / 100, 1);
  for (size_t index = 0; index < count; ++index) {
    const auto c = static_cast<size_t>(order[index]);
    const float* row = rows.row(c);
    for (size_t k = 0; k < sampled.size(); ++k) caseSample[k] = row[sampled[k]];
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
    levels[low].members.push_back(order[index]);
    levels[low].samples.insert(levels[low].samples.end(), caseSample, caseSample + sampleCount);
    cases.caseRank[c] = static_cast<int32_t>(low + 1);
    if ((index + 1) % progressStep == 0 && index + 1 < count) {
      if (!settings.quiet) {
        printSortProgressLine(out, static_cast<int32_t>(levels.size()),
                              static_cast<double>(index + 1) * 100.0 / static_cast<double>(count));
        out.flush();  // a hundred lines at most
      }
      if (settings.keepGoing && !settings.keepGoing()) break;
    }
  }

  const auto lastLevel = static_cast<int32_t>(levels.size());
  assignFinalRanks(cases, lastLevel, settings.noRescale);
  printSortFinalLine(out, lastLevel);
  return lastLevel;
}

}  // namespace velmor
