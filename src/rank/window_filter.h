#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/run_data.h"
#include "core/thread_pool.h"
#include "rank/compared_rows.h"
#include "rank/dominance_kernel.h"

namespace velmor {

// The last two cases found to dominate a case; -1: none yet.
struct KnownDominators {
  int32_t last = -1;
  int32_t earlier = -1;
};

// What the window levels after the first keep from one set to the next: each case's remembered
// dominators and the scratch of the set being filtered.
struct WindowFilter {
  const CaseRows& rows;
  size_t blockCount;
  DominanceKernel dominatesRow;
  const std::vector<uint32_t>& blockOrder;
  ThreadPool& pool;
  const std::vector<double>& sums;
  bool sumsUsable;
  std::vector<KnownDominators> known;
  std::vector<uint32_t> memberStamp;  // the stamp of the last set the case was put in
  uint32_t stamp = 0;
  std::vector<double> setSums{};     // the sums of the set being filtered, by position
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
