#include "rank/fast_ranking.h"

#include <algorithm>
#include <cmath>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "rank/dominance_kernel.h"
#include "rank/final_ranks.h"
#include "rank/row_sums.h"

namespace velmor {
namespace {

// Below this many pair tests a level is not worth waking the other workers for.
constexpr double parallelWork = 65536.0;

struct Engine {
  const CaseRows& rows;
  size_t blockCount;
  DominanceKernel dominatesRow;
  int threadCount;
  std::vector<double> sums{};        // each row's sum in one fixed order; a dominator's is never smaller
  bool sumsUsable = false;           // only while every sum is finite
  std::vector<int32_t> lastDominator;
  std::vector<int32_t> earlierDominator;
  std::vector<uint32_t> memberStamp;  // the stamp of the last set the case was put in
  const std::vector<int32_t>& caseFlag;  // 1 for the cases of the pool
  uint32_t stamp = 0;
  std::vector<double> setSums{};     // the sums of the set being filtered, by position
  std::vector<uint8_t> dominated{};  // per position of the set being filtered
};

int workerCount(unsigned requested) {
  if (requested != 0) return static_cast<int>(requested);
#ifdef _OPENMP
  return omp_get_num_procs();
#else
  return 1;
#endif
}

// Marks the members of a new set and lines up their sums, so that the scans read them in order.
void enterSet(Engine& engine, const std::vector<int32_t>& set) {
  if (++engine.stamp == 0) {  // after 2^32 sets: old stamps could pass for new ones
    std::fill(engine.memberStamp.begin(), engine.memberStamp.end(), 0u);
    engine.stamp = 1;
  }
  engine.setSums.resize(set.size());
  for (size_t p = 0; p < set.size(); ++p) {
    const auto c = static_cast<size_t>(set[p]);
    engine.memberStamp[c] = engine.stamp;
    engine.setSums[p] = engine.sums[c];
  }
}

// Is the entry at position p dominated by another entry of positions [begin, end) of set? The
// pool, the set of every unplaced case, needs no stamps or lined-up sums of its own: its
// members are the cases flagged unplaced, and its sums are read where they are.
template <bool wholePool>
bool isDominated(Engine& engine, const std::vector<int32_t>& set, size_t p, size_t begin, size_t end) {
  const auto c = static_cast<size_t>(set[p]);
  const auto isMember = [&engine](size_t known) {
    return wholePool ? engine.caseFlag[known] == 1 : engine.memberStamp[known] == engine.stamp;
  };
  const auto sumAt = [&engine, &set](size_t q) {
    return wholePool ? engine.sums[static_cast<size_t>(set[q])] : engine.setSums[q];
  };
  // A remembered dominator decides at once when it is in the same window: the set is in
  // ascending case order, so the window holds exactly its members within this case range.
  for (const int32_t known : {engine.lastDominator[c], engine.earlierDominator[c]}) {
    if (known >= 0 && isMember(static_cast<size_t>(known)) && known >= set[begin] && known <= set[end - 1]) {
      return true;
    }
  }
  const float* row = engine.rows.row(c);
  const double sum = sumAt(p);
  for (size_t q = begin; q < end; ++q) {
    if ((engine.sumsUsable && sumAt(q) < sum) || q == p) continue;
    const auto j = static_cast<size_t>(set[q]);
    if (engine.dominatesRow(engine.rows.row(j), row, engine.blockCount)) {
      engine.earlierDominator[c] = engine.lastDominator[c];
      engine.lastDominator[c] = static_cast<int32_t>(j);
      return true;
    }
  }
  return false;
}

// Marks the entries of set that another entry of their window dominates, windows being
// consecutive slices of windowSize entries (0: the whole set). wholePool: the set is the pool.
void markDominated(Engine& engine, const std::vector<int32_t>& set, size_t windowSize, bool wholePool) {
  const size_t count = set.size();
  const size_t window = windowSize == 0 ? count : windowSize;
  engine.dominated.assign(count, 0);
  if (engine.rows.variableCount == 0) return;  // with nothing to compare nothing dominates
  if (!wholePool) enterSet(engine, set);
  const bool parallel = static_cast<double>(count) * static_cast<double>(std::min(window, count)) >= parallelWork;
  const auto signedCount = static_cast<std::ptrdiff_t>(count);
  // Static scheduling gives every worker one contiguous part of the set.
#pragma omp parallel for schedule(static) num_threads(engine.threadCount) if (parallel)
  for (std::ptrdiff_t position = 0; position < signedCount; ++position) {
    const auto p = static_cast<size_t>(position);
    const size_t begin = p / window * window;
    const size_t end = std::min(begin + window, count);
    const bool dominated = wholePool ? isDominated<true>(engine, set, p, begin, end)
                                     : isDominated<false>(engine, set, p, begin, end);
    engine.dominated[p] = dominated ? 1 : 0;
  }
}

// The entries of source that survive their windows, in order.
void filterWindows(Engine& engine, const std::vector<int32_t>& source, size_t windowSize, bool wholePool,
                   std::vector<int32_t>& survivors) {
  markDominated(engine, source, windowSize, wholePool);
  survivors.clear();
  for (size_t p = 0; p < source.size(); ++p) {
    if (engine.dominated[p] == 0) survivors.push_back(source[p]);
  }
}

}  // namespace

void orientRows(CaseRows& rows, int32_t direction) {
  if (direction != 1 && direction != 3) return;
  for (float& value : rows.data) value = -value;
}

int32_t rankFast(CaseVectors& cases, const CaseRows& rows, const FastRankingSettings& settings, std::ostream& out) {
  const size_t count = rows.caseCount;
  Engine engine{.rows = rows,
                .blockCount = rows.stride / rowAlignment,
                .dominatesRow = settings.strict ? strictDominanceKernel() : weakDominanceKernel(),
                .threadCount = workerCount(settings.threadCount),
                .lastDominator = std::vector<int32_t>(count, -1),
                .earlierDominator = std::vector<int32_t>(count, -1),
                .memberStamp = std::vector<uint32_t>(count, 0),
                .caseFlag = cases.caseFlag};
  engine.sums = rowSums(rows);
  engine.sumsUsable = std::all_of(engine.sums.begin(), engine.sums.end(), [](double sum) { return std::isfinite(sum); });

  std::vector<int32_t> pool(count);
  for (size_t u = 0; u < count; ++u) {
    pool[u] = static_cast<int32_t>(u);
    cases.caseNo[u] = static_cast<int32_t>(u);
    cases.caseRank[u] = 0;
    cases.caseFlag[u] = 1;
  }
  std::vector<int32_t> survivors1, survivors2, survivors3;
  int32_t level = 0;
  int32_t assignedInSweep = 0;
  auto remaining = static_cast<uint32_t>(count);
  uint32_t windowSize = std::min(settings.windowSize, static_cast<uint32_t>(count));
  SweepCounts counts;
  ProgressPacer pacer;

  while (remaining != 0 && !pool.empty()) {
    ++level;
    filterWindows(engine, pool, windowSize, true, survivors1);
    counts.survived1 = static_cast<uint32_t>(survivors1.size());
    windowSize = std::min(windowSize, counts.survived1);
    filterWindows(engine, survivors1, windowSize, false, survivors2);
    counts.survived2 = static_cast<uint32_t>(survivors2.size());
    filterWindows(engine, survivors2, windowSize, false, survivors3);
    counts.survived3 = static_cast<uint32_t>(survivors3.size());

    markDominated(engine, survivors3, 0, false);
    for (size_t p = 0; p < survivors3.size(); ++p) {
      if (engine.dominated[p] != 0) continue;
      const auto c = static_cast<size_t>(survivors3[p]);
      cases.caseRank[c] = level;
      cases.caseFlag[c] = 0;
      ++assignedInSweep;
    }

    if (count == remaining) printProgressHeader(out);
    remaining -= static_cast<uint32_t>(assignedInSweep);
    if (assignedInSweep == 0) break;
    counts.placed = assignedInSweep;
    printProgressLine(out, settings.texts, level,
                      100.0 - static_cast<double>(remaining) * 100.0 / static_cast<double>(count), counts);
    pacer.pace(out);
    assignedInSweep = 0;
    std::erase_if(pool, [&cases](int32_t c) { return cases.caseFlag[static_cast<size_t>(c)] == 0; });
  }

  assignFinalRanks(cases, level, settings.noRescale);
  counts.placed = assignedInSweep;
  printFinalProgressLine(out, settings.texts, level, counts);
  return level;
}

}  // namespace velmor
