#include "rank/pool_windows.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace velmor {
namespace {

// Below this many pool entries in changed windows a filtering is not worth waking the other
// workers for.
constexpr size_t parallelEntries = 65536;

// Writes the offsets of the values outside first..first + span to offsets, in order, and returns
// how many there are. A value of -1 is outside every range of case numbers.
using OutsideRangeScan = size_t (*)(const int32_t* values, size_t count, int32_t first, uint32_t span,
                                    uint32_t* offsets);

size_t outsideRangePortable(const int32_t* values, size_t count, int32_t first, uint32_t span, uint32_t* offsets) {
  size_t found = 0;
  for (size_t k = 0; k < count; ++k) {
    offsets[found] = static_cast<uint32_t>(k);
    // Unsigned: a value below first wraps far above span.
    found += static_cast<uint32_t>(values[k]) - static_cast<uint32_t>(first) > span ? 1 : 0;
  }
  return found;
}

#if defined(__x86_64__)
// Eight values at a time: nearly every witness is still in its window, so most blocks hold none.
__attribute__((target("avx2"))) size_t outsideRangeAvx2(const int32_t* values, size_t count, int32_t first,
                                                        uint32_t span, uint32_t* offsets) {
  // Signed comparison after flipping the top bit is the unsigned comparison.
  const __m256i topBit = _mm256_set1_epi32(static_cast<int32_t>(0x80000000u));
  const __m256i firstValue = _mm256_set1_epi32(first);
  const __m256i limit = _mm256_set1_epi32(static_cast<int32_t>(span ^ 0x80000000u));
  size_t found = 0;
  size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i value = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + k));
    const __m256i offset = _mm256_xor_si256(_mm256_sub_epi32(value, firstValue), topBit);
    auto mask = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(offset, limit))));
    while (mask != 0) {
      offsets[found++] = static_cast<uint32_t>(k) + static_cast<uint32_t>(__builtin_ctz(mask));
      mask &= mask - 1;
    }
  }
  const size_t rest = outsideRangePortable(values + k, count - k, first, span, offsets + found);
  for (size_t r = found; r < found + rest; ++r) offsets[r] += static_cast<uint32_t>(k);
  return found + rest;
}
#endif

OutsideRangeScan outsideRangeScan() {
#if defined(__x86_64__)
  static const OutsideRangeScan scan = __builtin_cpu_supports("avx2") ? outsideRangeAvx2 : outsideRangePortable;
  return scan;
#else
  return outsideRangePortable;
#endif
}

bool dominatesRow(const ComparedRows& compared, int32_t dominator, int32_t dominated) {
  return compared.dominates(compared.rows.row(static_cast<size_t>(dominator)),
                            compared.rows.row(static_cast<size_t>(dominated)), compared.blockOrder.data(),
                            compared.blockCount);
}

bool dominatesCase(const ComparedRows& compared, int32_t dominator, int32_t dominated) {
  const double* sums = compared.sums.data();
  return sumAllows(compared, sums[static_cast<size_t>(dominator)], sums[static_cast<size_t>(dominated)]) &&
         dominatesRow(compared, dominator, dominated);
}

// Writes the pool positions in [begin, end) other than p whose case's sum is not below the case
// at p's to positions, from the end, and returns how many there are: only they may dominate it.
// Free of branches: about half of a window passes, in no predictable pattern.
size_t possibleDominators(const ComparedRows& compared, const int32_t* cases, size_t begin, size_t end, size_t p,
                          uint32_t* positions) {
  const double* sums = compared.sums.data();
  const double sum = sums[static_cast<size_t>(cases[p])];
  size_t count = 0;
  for (size_t q = end; q-- > begin;) {
    positions[count] = static_cast<uint32_t>(q);
    count += static_cast<size_t>(sumAllows(compared, sums[static_cast<size_t>(cases[q])], sum) & (q != p));
  }
  return count;
}

// Filters the window of pool positions [begin, end), appending its survivors in order.
void filterWindow(PoolWindows& windows, const ComparedRows& compared, const std::vector<int32_t>& caseFlag,
                  size_t begin, size_t end, std::vector<uint32_t>& toCheck, std::vector<uint32_t>& candidates,
                  std::vector<int32_t>& survivors) {
  const int32_t* cases = windows.pool.data();
  const int32_t first = cases[begin];
  const int32_t last = cases[end - 1];
  const auto span = static_cast<uint32_t>(last - first);
  // A witness placed since the last filtering may still lie in the case range: check them all.
  const auto placedAt = std::lower_bound(windows.placed.begin(), windows.placed.end(), first);
  const bool placedInside = placedAt != windows.placed.end() && *placedAt <= last;
  const size_t size = end - begin;
  toCheck.resize(std::max(toCheck.size(), size));
  candidates.resize(std::max(candidates.size(), size));
  size_t checkCount = size;
  if (placedInside) {
    for (size_t k = 0; k < size; ++k) toCheck[k] = static_cast<uint32_t>(k);
  } else {
    checkCount = outsideRangeScan()(windows.witness.data() + begin, size, first, span, toCheck.data());
  }
  for (size_t k = 0; k < checkCount; ++k) {
    const size_t p = begin + toCheck[k];
    const int32_t c = cases[p];
    const int32_t known = windows.witness[p];
    const bool knownInWindow = static_cast<uint32_t>(known) - static_cast<uint32_t>(first) <= span;
    if (knownInWindow && caseFlag[static_cast<size_t>(known)] == 1) continue;
    int32_t found = -1;
    // The witness before this one: a case drifts from window to window behind the dominators
    // found before it, so an earlier witness is often in its window again.
    const int32_t earlier = windows.earlierWitness[static_cast<size_t>(c)];
    if (known != -1 && static_cast<uint32_t>(earlier) - static_cast<uint32_t>(first) <= span &&
        caseFlag[static_cast<size_t>(earlier)] == 1) {
      windows.witness[p] = earlier;
      windows.earlierWitness[static_cast<size_t>(c)] = known;
      continue;
    }
    if (known == -1) {
      // Nothing in its verified range dominates it: only members beyond that range can.
      const int32_t verifiedFirst = windows.verifiedFirst[static_cast<size_t>(c)];
      const int32_t verifiedLast = windows.verifiedLast[static_cast<size_t>(c)];
      for (size_t q = begin; q < end && cases[q] < verifiedFirst && found < 0; ++q) {
        if (q != p && dominatesCase(compared, cases[q], c)) found = cases[q];
      }
      for (size_t q = end; q-- > begin && cases[q] > verifiedLast && found < 0;) {
        if (q != p && dominatesCase(compared, cases[q], c)) found = cases[q];
      }
    } else {
      // From the end: a witness late in the window stays in it longest, as placed cases before
      // the window shift it towards the next.
      // Entries dominated themselves first: the survivors of a window are the likeliest to be
      // placed soon.
      const size_t candidateCount = possibleDominators(compared, cases, begin, end, p, candidates.data());
      for (size_t i = 0; i < candidateCount && found < 0; ++i) {
        const uint32_t q = candidates[i];
        if (windows.witness[q] != -1 && dominatesRow(compared, cases[q], c)) found = cases[q];
      }
      for (size_t i = 0; i < candidateCount && found < 0; ++i) {
        const uint32_t q = candidates[i];
        if (windows.witness[q] == -1 && dominatesRow(compared, cases[q], c)) found = cases[q];
      }
    }
    windows.witness[p] = found;
    if (known != -1) windows.earlierWitness[static_cast<size_t>(c)] = known;
    if (found < 0) {
      windows.verifiedFirst[static_cast<size_t>(c)] = first;
      windows.verifiedLast[static_cast<size_t>(c)] = last;
      survivors.push_back(c);
    }
  }
}

}  // namespace

PoolWindows startPoolWindows(size_t caseCount) {
  PoolWindows windows;
  windows.pool.resize(caseCount);
  for (size_t u = 0; u < caseCount; ++u) windows.pool[u] = static_cast<int32_t>(u);
  windows.witness.assign(caseCount, -1);
  windows.earlierWitness.assign(caseCount, -1);
  // An empty verified range (first above last): every member is beyond it.
  windows.verifiedFirst.assign(caseCount, 0);
  windows.verifiedLast.assign(caseCount, -1);
  return windows;
}

void filterPoolWindows(PoolWindows& windows, const ComparedRows& compared, const std::vector<int32_t>& caseFlag,
                       size_t windowSize, ThreadPool& workers, std::vector<int32_t>& survivors) {
  const size_t count = windows.pool.size();
  if (count == 0 || compared.rows.variableCount == 0) {  // with nothing to compare nothing dominates
    survivors = windows.pool;
    windows.windowSize = 0;  // the windows were not filtered
    return;
  }
  if (windowSize != windows.windowSize) windows.firstChangedWindow = 0;
  const size_t windowCount = (count + windowSize - 1) / windowSize;
  const size_t firstChanged = std::min(windows.firstChangedWindow, windowCount);
  survivors.resize(firstChanged == 0 ? 0 : windows.survivorEnds[firstChanged - 1]);
  windows.survivorEnds.resize(windowCount);

  const size_t changed = windowCount - firstChanged;
  const bool parallel = (count - firstChanged * windowSize) >= parallelEntries && workers.workerCount() > 1;
  const size_t partCount = parallel ? std::clamp<size_t>(changed, 1, partsPerWorker * workers.workerCount()) : 1;
  windows.partSurvivors.resize(partCount);
  windows.partToCheck.resize(partCount);
  windows.partCandidates.resize(partCount);
  // Each part is a contiguous run of windows; its survivor ends count from the part's start.
  auto filterPart = [&](size_t part) {
    std::vector<int32_t>& partSurvivors = windows.partSurvivors[part];
    partSurvivors.clear();
    for (size_t window = firstChanged + changed * part / partCount;
         window < firstChanged + changed * (part + 1) / partCount; ++window) {
      const size_t begin = window * windowSize;
      filterWindow(windows, compared, caseFlag, begin, std::min(begin + windowSize, count), windows.partToCheck[part],
                   windows.partCandidates[part], partSurvivors);
      windows.survivorEnds[window] = partSurvivors.size();
    }
  };
  if (parallel) {
    workers.run(partCount, filterPart);
  } else {
    filterPart(0);
  }
  for (size_t part = 0; part < partCount; ++part) {
    const size_t offset = survivors.size();
    for (size_t window = firstChanged + changed * part / partCount;
         window < firstChanged + changed * (part + 1) / partCount; ++window) {
      windows.survivorEnds[window] += offset;
    }
    survivors.insert(survivors.end(), windows.partSurvivors[part].begin(), windows.partSurvivors[part].end());
  }
  windows.windowSize = windowSize;
  windows.firstChangedWindow = windowCount;
  windows.placed.clear();
}

void removeFromPool(PoolWindows& windows, const std::vector<int32_t>& placed) {
  if (placed.empty()) return;
  std::vector<int32_t>& pool = windows.pool;
  const auto firstPlaced = std::lower_bound(pool.begin(), pool.end(), placed.front());
  const auto firstPosition = static_cast<size_t>(firstPlaced - pool.begin());
  if (windows.windowSize != 0) {
    windows.firstChangedWindow = std::min(windows.firstChangedWindow, firstPosition / windows.windowSize);
  }
  // Both in ascending case order and the placed cases few: the pool moves in long runs, its
  // witnesses with it.
  size_t kept = firstPosition;
  size_t runStart = firstPosition;
  for (const int32_t c : placed) {
    const auto position = static_cast<size_t>(
        std::lower_bound(pool.begin() + static_cast<std::ptrdiff_t>(runStart), pool.end(), c) - pool.begin());
    std::copy(pool.begin() + static_cast<std::ptrdiff_t>(runStart), pool.begin() + static_cast<std::ptrdiff_t>(position),
              pool.begin() + static_cast<std::ptrdiff_t>(kept));
    std::copy(windows.witness.begin() + static_cast<std::ptrdiff_t>(runStart),
              windows.witness.begin() + static_cast<std::ptrdiff_t>(position),
              windows.witness.begin() + static_cast<std::ptrdiff_t>(kept));
    kept += position - runStart;
    runStart = position + 1;
  }
  std::copy(pool.begin() + static_cast<std::ptrdiff_t>(runStart), pool.end(), pool.begin() + static_cast<std::ptrdiff_t>(kept));
  std::copy(windows.witness.begin() + static_cast<std::ptrdiff_t>(runStart), windows.witness.end(),
            windows.witness.begin() + static_cast<std::ptrdiff_t>(kept));
  kept += pool.size() - runStart;
  pool.resize(kept);
  windows.witness.resize(kept);
  windows.placed = placed;
}

}  // namespace velmor
