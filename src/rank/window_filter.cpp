#include "rank/window_filter.h"

#include <algorithm>
#include <cfloat>
#include <utility>

namespace velmor {
namespace {

// Below this many pair tests a level is not worth waking the other workers for.
constexpr double parallelWork = 65536.0;

// Entries ahead whose case data is fetched: a set's cases lie far apart in the per-case arrays.
constexpr size_t fetchAhead = 16;
// Entries ahead whose row is fetched before it is scanned.
constexpr size_t rowsAhead = 8;

// One window of a set: positions [begin, end), holding exactly the set's members from case
// firstCase to case lastCase, since every set is in ascending case order.
struct Window {
  size_t begin;
  size_t end;
  int32_t firstCase;
  int32_t lastCase;
};

// Marks the members of a new set and lines up their sums, so that the scans read them in order.
void enterSet(WindowFilter& filter, const std::vector<int32_t>& set) {
  if (++filter.stamp == 0) {  // after 2^32 sets: old stamps could pass for new ones
    for (FilterCase& filterCase : filter.cases) filterCase.stamp = 0;
    filter.stamp = 1;
  }
  for (size_t p = 0; p < set.size(); ++p) {
    if (p + fetchAhead < set.size()) __builtin_prefetch(&filter.cases[static_cast<size_t>(set[p + fetchAhead])], 1);
    FilterCase& filterCase = filter.cases[static_cast<size_t>(set[p])];
    filterCase.stamp = filter.stamp;
    filter.setSums[p] = filterCase.sum;
  }
}

bool isMember(const WindowFilter& filter, int32_t c) {
  return filter.cases[static_cast<size_t>(c)].stamp == filter.stamp;
}

// Is a remembered dominator of case c in the window? Free of branches: which way it goes is
// hard to predict.
bool knownDominatorInWindow(const WindowFilter& filter, size_t c, const Window& window) {
  const int32_t last = filter.cases[c].lastDominator;
  const int32_t earlier = filter.cases[c].earlierDominator;
  const auto first = static_cast<uint32_t>(window.firstCase);
  const uint32_t span = static_cast<uint32_t>(window.lastCase) - first;
  const bool lastIn = static_cast<uint32_t>(last) - first <= span;  // -1 wraps far outside
  const bool earlierIn = static_cast<uint32_t>(earlier) - first <= span;
  const bool lastMember = isMember(filter, lastIn ? last : window.firstCase);
  const bool earlierMember = isMember(filter, earlierIn ? earlier : window.firstCase);
  return (lastIn & lastMember) | (earlierIn & earlierMember);
}

// Is the entry at position p dominated by another entry of its window, once its remembered
// dominators are ruled out? Remembers the dominator it finds.
bool scanForDominator(WindowFilter& filter, const std::vector<int32_t>& set, const Window& window, size_t p) {
  const auto c = static_cast<size_t>(set[p]);
  const float* row = filter.rows.row(c);
  const float sum = filter.setSums[p];
  for (size_t q = window.begin; q < window.end; ++q) {
    if ((filter.sumsUsable && filter.setSums[q] < sum) || q == p) continue;
    const int32_t j = set[q];
    if (filter.dominatesRow(filter.rows.row(static_cast<size_t>(j)), row, filter.blockOrder.data(), filter.blockCount)) {
      filter.cases[c].earlierDominator = filter.cases[c].lastDominator;
      filter.cases[c].lastDominator = j;
      return true;
    }
  }
  return false;
}

// Stages the entries among positions [from, to) of window that no other entry of the window
// dominates, in order, from position `from` of the staging area; returns how many there are.
size_t filterPart(WindowFilter& filter, const std::vector<int32_t>& set, const Window& window, size_t from, size_t to) {
  for (size_t p = from; p < to; ++p) {
    // The remembered dominators of a case further on, and the stamps of those of a nearer one.
    if (p + fetchAhead < to) __builtin_prefetch(&filter.cases[static_cast<size_t>(set[p + fetchAhead])]);
    if (p + fetchAhead / 2 < to) {
      const FilterCase& nearer = filter.cases[static_cast<size_t>(set[p + fetchAhead / 2])];
      if (nearer.lastDominator >= 0) __builtin_prefetch(&filter.cases[static_cast<size_t>(nearer.lastDominator)]);
      if (nearer.earlierDominator >= 0) __builtin_prefetch(&filter.cases[static_cast<size_t>(nearer.earlierDominator)]);
    }
    filter.dominated[p] = knownDominatorInWindow(filter, static_cast<size_t>(set[p]), window) ? 1 : 0;
  }
  // The scans start at the block most likely to tell: it is fetched in the rows of the entries
  // to scan further on.
  const size_t firstBlock = size_t{filter.blockOrder[0]} * rowAlignment;
  size_t fetched = from;
  size_t kept = 0;
  for (size_t p = from; p < to; ++p) {
    for (; fetched < to && fetched < p + rowsAhead; ++fetched) {
      const float* row = filter.rows.row(static_cast<size_t>(set[fetched]));
      if (filter.dominated[fetched] == 0) __builtin_prefetch(row + firstBlock);
    }
    if (filter.dominated[p] == 0 && !scanForDominator(filter, set, window, p)) filter.staged[from + kept++] = set[p];
  }
  return kept;
}

Window windowAt(const std::vector<int32_t>& set, size_t begin, size_t end) {
  return {begin, end, set[begin], set[end - 1]};
}

}  // namespace

WindowFilter startWindowFilter(const ComparedRows& compared, ThreadPool& workers) {
  const size_t count = compared.rows.caseCount;
  std::vector<FilterCase> cases(count);
  for (size_t c = 0; c < count; ++c) {
    // A finite sum of floats can lie beyond float's range: clamped first, which keeps the order too.
    cases[c].sum = static_cast<float>(std::clamp(compared.sums[c], -double{FLT_MAX}, double{FLT_MAX}));
  }
  return WindowFilter{.rows = compared.rows,
                      .blockCount = compared.blockCount,
                      .dominatesRow = compared.dominates,
                      .blockOrder = compared.blockOrder,
                      .pool = workers,
                      .sumsUsable = compared.sumsUsable,
                      .cases = std::move(cases)};
}

void filterWindows(WindowFilter& filter, const std::vector<int32_t>& set, size_t windowSize,
                   std::vector<int32_t>& survivors) {
  const size_t count = set.size();
  survivors.clear();
  if (count == 0) return;
  if (filter.rows.variableCount == 0) {  // with nothing to compare nothing dominates
    survivors = set;
    return;
  }
  const size_t window = windowSize == 0 ? count : std::min(windowSize, count);
  // A slice is one window, or, when the set is a single window (a final comparison), a share of
  // it. The workers take runs of neighbouring slices, a few per worker, so that each writes
  // whole stretches of the filter's arrays.
  const bool oneWindow = window == count;
  const size_t runCount = partsPerWorker * filter.pool.workerCount();
  const size_t sliceCount = oneWindow ? runCount : (count + window - 1) / window;
  const auto sliceStart = [count, window, oneWindow, sliceCount](size_t slice) {
    return oneWindow ? partStart(count, sliceCount, slice) : std::min(slice * window, count);
  };
  filter.dominated.resize(count);
  filter.staged.resize(count);
  filter.setSums.resize(count);
  filter.partSurvivors.resize(sliceCount);
  enterSet(filter, set);
  const auto filterSlice = [&filter, &set, count, oneWindow, &sliceStart](size_t slice) {
    const size_t from = sliceStart(slice);
    const size_t to = sliceStart(slice + 1);
    if (from == to) {
      filter.partSurvivors[slice] = 0;
      return;
    }
    const Window whole = oneWindow ? windowAt(set, 0, count) : windowAt(set, from, to);
    filter.partSurvivors[slice] = filterPart(filter, set, whole, from, to);
  };
  if (static_cast<double>(count) * static_cast<double>(window) >= parallelWork) {
    forEachPart(filter.pool, sliceCount, std::min(sliceCount, runCount), [&filterSlice](size_t, size_t begin, size_t end) {
      for (size_t slice = begin; slice < end; ++slice) filterSlice(slice);
    });
  } else {
    for (size_t slice = 0; slice < sliceCount; ++slice) filterSlice(slice);
  }
  for (size_t slice = 0; slice < sliceCount; ++slice) {
    const auto staged = filter.staged.begin() + static_cast<std::ptrdiff_t>(sliceStart(slice));
    survivors.insert(survivors.end(), staged, staged + static_cast<std::ptrdiff_t>(filter.partSurvivors[slice]));
  }
}

}  // namespace velmor
