#include "rank/fast_ranking.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "rank/block_order.h"
#include "rank/dominance_kernel.h"
#include "rank/final_ranks.h"
#include "rank/row_sums.h"

namespace velmor {
namespace {

// Below this many pair tests a level is not worth waking the other workers for.
constexpr double parallelWork = 65536.0;

// The last two cases found to dominate a case; -1: none yet.
struct KnownDominators {
  int32_t last = -1;
  int32_t earlier = -1;
};

struct Engine {
  const CaseRows& rows;
  size_t blockCount;
  DominanceKernel dominatesRow;
  std::vector<uint32_t> blockOrder{};
  int threadCount;
  std::vector<double> sums{};        // each row's sum in one fixed order; a dominator's is never smaller
  bool sumsUsable = false;           // only while every sum is finite
  std::vector<KnownDominators> known;
  std::vector<uint32_t> memberStamp;  // the stamp of the last set the case was put in
  const std::vector<int32_t>& caseFlag;  // 1 for the cases of the pool
  uint32_t stamp = 0;
  std::vector<double> setSums{};     // the sums of the set being filtered, by position
  std::vector<uint8_t> dominated{};  // per position of the set being filtered
};

// One window of a set: positions [begin, end), holding exactly the set's members from case
// firstCase to case lastCase, since every set is in ascending case order.
struct Window {
  size_t begin;
  size_t end;
  int32_t firstCase;
  int32_t lastCase;
};

int workerCount(unsigned requested) {
  if (requested != 0) return static_cast<int>(requested);
#ifdef _OPENMP
  return omp_get_num_procs();
#else
  return 1;
#endif
}

// This worker's contiguous part of count entries.
std::pair<size_t, size_t> workerPart(size_t count) {
#ifdef _OPENMP
  const auto workers = static_cast<size_t>(omp_get_num_threads());
  const auto worker = static_cast<size_t>(omp_get_thread_num());
  return {count * worker / workers, count * (worker + 1) / workers};
#else
  return {0, count};
#endif
}

// Marks the members of a new set and lines up their sums, so that the scans read them in order.
void enterSet(Engine& engine, const std::vector<int32_t>& set) {
  if (++engine.stamp == 0) {  // after 2^32 sets: old stamps could pass for new ones
    std::fill(engine.memberStamp.begin(), engine.memberStamp.end(), 0u);
    engine.stamp = 1;
  }
  for (size_t p = 0; p < set.size(); ++p) {
    const auto c = static_cast<size_t>(set[p]);
    engine.memberStamp[c] = engine.stamp;
    engine.setSums[p] = engine.sums[c];
  }
}

// The pool, the set of every unplaced case, needs no stamps of its own: its members are the
// cases flagged unplaced. Its sums are lined up window by window.
template <bool wholePool>
bool isMember(const Engine& engine, int32_t c) {
  return wholePool ? engine.caseFlag[static_cast<size_t>(c)] == 1
                   : engine.memberStamp[static_cast<size_t>(c)] == engine.stamp;
}

// Is a remembered dominator of case c in the window? Free of branches: nearly every entry of
// the pool is decided here, and which way is hard to predict.
template <bool wholePool>
bool knownDominatorInWindow(const Engine& engine, size_t c, const Window& window) {
  const KnownDominators known = engine.known[c];
  const auto first = static_cast<uint32_t>(window.firstCase);
  const uint32_t span = static_cast<uint32_t>(window.lastCase) - first;
  const bool lastIn = static_cast<uint32_t>(known.last) - first <= span;  // -1 wraps far outside
  const bool earlierIn = static_cast<uint32_t>(known.earlier) - first <= span;
  const bool lastMember = isMember<wholePool>(engine, lastIn ? known.last : window.firstCase);
  const bool earlierMember = isMember<wholePool>(engine, earlierIn ? known.earlier : window.firstCase);
  return (lastIn & lastMember) | (earlierIn & earlierMember);
}

// Is the entry at position p dominated by another entry of its window, once its remembered
// dominators are ruled out? Remembers the dominator it finds.
bool scanForDominator(Engine& engine, const std::vector<int32_t>& set, const Window& window, size_t p) {
  const auto c = static_cast<size_t>(set[p]);
  const float* row = engine.rows.row(c);
  const double sum = engine.setSums[p];
  for (size_t q = window.begin; q < window.end; ++q) {
    if ((engine.sumsUsable && engine.setSums[q] < sum) || q == p) continue;
    const int32_t j = set[q];
    if (engine.dominatesRow(engine.rows.row(static_cast<size_t>(j)), row, engine.blockOrder.data(), engine.blockCount)) {
      engine.known[c] = {.last = j, .earlier = engine.known[c].last};
      return true;
    }
  }
  return false;
}

// Marks the dominated entries among positions [from, to) of window.
template <bool wholePool>
void markWindow(Engine& engine, const std::vector<int32_t>& set, const Window& window, size_t from, size_t to) {
  for (size_t p = from; p < to; ++p) {
    engine.dominated[p] = knownDominatorInWindow<wholePool>(engine, static_cast<size_t>(set[p]), window) ? 1 : 0;
  }
  for (size_t p = from; p < to; ++p) {
    if (engine.dominated[p] == 0 && scanForDominator(engine, set, window, p)) engine.dominated[p] = 1;
  }
}

Window windowAt(const std::vector<int32_t>& set, size_t begin, size_t end) {
  return {begin, end, set[begin], set[end - 1]};
}

// Marks the entries of set that another entry of their window dominates, windows being
// consecutive slices of windowSize entries (0: the whole set). wholePool: the set is the pool.
template <bool wholePool>
void markDominated(Engine& engine, const std::vector<int32_t>& set, size_t windowSize) {
  const size_t count = set.size();
  const size_t window = windowSize == 0 ? count : windowSize;
  engine.dominated.assign(count, 0);
  engine.setSums.resize(count);
  if (count == 0 || engine.rows.variableCount == 0) return;  // with nothing to compare nothing dominates
  if (!wholePool) enterSet(engine, set);
  const bool parallel = static_cast<double>(count) * static_cast<double>(std::min(window, count)) >= parallelWork;
  // Static scheduling gives every worker one contiguous part of the set.
  if (window >= count) {
    // One window, as in a final comparison: its entries are split over the workers.
    if (wholePool) {
      for (size_t p = 0; p < count; ++p) engine.setSums[p] = engine.sums[static_cast<size_t>(set[p])];
    }
    const Window whole = windowAt(set, 0, count);
#pragma omp parallel num_threads(engine.threadCount) if (parallel)
    {
      const auto [from, to] = workerPart(count);
      markWindow<wholePool>(engine, set, whole, from, to);
    }
    return;
  }
  const auto windowCount = static_cast<std::ptrdiff_t>((count + window - 1) / window);
#pragma omp parallel for schedule(static) num_threads(engine.threadCount) if (parallel)
  for (std::ptrdiff_t index = 0; index < windowCount; ++index) {
    const size_t begin = static_cast<size_t>(index) * window;
    const Window slice = windowAt(set, begin, std::min(begin + window, count));
    if (wholePool) {
      for (size_t p = slice.begin; p < slice.end; ++p) engine.setSums[p] = engine.sums[static_cast<size_t>(set[p])];
    }
    markWindow<wholePool>(engine, set, slice, slice.begin, slice.end);
  }
}

// The entries of source that survive their windows, in order.
template <bool wholePool>
void filterWindows(Engine& engine, const std::vector<int32_t>& source, size_t windowSize,
                   std::vector<int32_t>& survivors) {
  markDominated<wholePool>(engine, source, windowSize);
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
                .known = std::vector<KnownDominators>(count),
                .memberStamp = std::vector<uint32_t>(count, 0),
                .caseFlag = cases.caseFlag};
  engine.sums = rowSums(rows);
  engine.sumsUsable = std::all_of(engine.sums.begin(), engine.sums.end(), [](double sum) { return std::isfinite(sum); });
  engine.blockOrder = rejectingBlocksFirst(rows, engine.sums);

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
    filterWindows<true>(engine, pool, windowSize, survivors1);
    counts.survived1 = static_cast<uint32_t>(survivors1.size());
    windowSize = std::min(windowSize, counts.survived1);
    filterWindows<false>(engine, survivors1, windowSize, survivors2);
    counts.survived2 = static_cast<uint32_t>(survivors2.size());
    filterWindows<false>(engine, survivors2, windowSize, survivors3);
    counts.survived3 = static_cast<uint32_t>(survivors3.size());

    markDominated<false>(engine, survivors3, 0);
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
