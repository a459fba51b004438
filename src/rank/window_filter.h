#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/run_data.h"
#include "core/thread_pool.h"
#include "rank/compared_rows.h"
#include "rank/dominance_kernel.h"

namespace velmor {

// What the filter keeps of a case, in one place: the cases of a set lie far apart, and each is
// read whole.
struct FilterCase {
  int32_t lastDominator = -1;  // the last two cases found to dominate it; -1: none yet
  int32_t earlierDominator = -1;
  uint32_t stamp = 0;  // the stamp of the last set the case was put in
  // Its sum rounded to float: rounding keeps the order, so a dominator's is never smaller either.
  float sum = 0;
};

// What the window levels after the first keep from one set to the next: each case's remembered
// dominators and the scratch of the set being filtered.
struct WindowFilter {
  const CaseRows& rows;
  size_t blockCount;
  DominanceKernel dominatesRow;
  const std::vector<uint32_t>& blockOrder;
  ThreadPool& pool;
  bool sumsUsable;
  std::vector<FilterCase> cases;
  uint32_t stamp = 0;
  std::vector<float> setSums{};      // the sums of the set being filtered, by position
  std::vector<uint8_t> dominated{};  // per position of the set being filtered: decided by memory
  std::vector<int32_t> staged{};     // each part's survivors, from the part's first position
  std::vector<size_t> partSurvivors{};
};

// A filter for the cases of compared, none with a remembered dominator, its work split over
// workers. Keeps references to compared and workers.
WindowFilter startWindowFilter(const ComparedRows& compared, ThreadPool& workers);

// Sets survivors to the entries of set (in ascending case order) that no other entry of their
// window dominates, in order, windows being consecutive slices of windowSize entries (0: the
// whole set). Remembers the dominators it finds.
void filterWindows(WindowFilter& filter, const std::vector<int32_t>& set, size_t windowSize,
                   std::vector<int32_t>& survivors);

}  // namespace velmor
