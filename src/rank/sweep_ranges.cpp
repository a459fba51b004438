/*
 * Splits a sequence of sweeps into disjoint half-open ranges, under one mutex. A worker claims its
 * sweeps one by one, while an idle one may cut off the tail of another's range; as both go through
 * the lock, no sweep is claimed twice. Prefix sums of the pool sizes measure the work, and until
 * they are set nothing can be taken over.
 */
#include "rank/sweep_ranges.h"

#include <algorithm>

namespace velmor {

SweepRanges::SweepRanges() { ranges_.emplace_back(); }

void SweepRanges::allowTakeOver(const std::vector<uint64_t>& poolBefore, int32_t lastBegin, double takeOverAbove) {
  const std::lock_guard<std::mutex> lock(mutex_);
  workBefore_.assign(poolBefore.size() + 1, 0);
  // Pool sizes 10, 6, 3 for sweeps 1 to 3 give 0, 0, 10, 16, 19, so sweeps 2 and 3 cost 19 - 10 =
  // 9.
  for (size_t sweep = 1; sweep < poolBefore.size(); ++sweep) workBefore_[sweep + 1] = workBefore_[sweep] + poolBefore[sweep];
  lastSweep_ = static_cast<int32_t>(poolBefore.size()) - 1;
  lastBegin_ = lastBegin;
  takeOverAbove_ = takeOverAbove;
}

bool SweepRanges::claim(SweepRange& range, int32_t& sweep) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (stopped_ || range.next >= range.end) return false;
  sweep = range.next++;
  return true;
}

void SweepRanges::endAt(SweepRange& range, int32_t sweep) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The sweep was already claimed, so next lies past the new end: further claims fail and takeOver
  // skips the range.
  range.end = sweep;
}

SweepRange* SweepRanges::takeOver() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (stopped_ || lastSweep_ == 0) return nullptr;
  SweepRange* busiest = nullptr;
  uint64_t mostWork = 0;
  for (SweepRange& range : ranges_) {
    // The first range starts with end INT32_MAX, which would index past the sums.
    const int32_t end = std::min(range.end, lastSweep_ + 1);
    if (range.next < end && work(range.next, end) > mostWork) {
      busiest = &range;
      mostWork = work(range.next, end);
    }
  }
  if (busiest == nullptr) return nullptr;
  const int32_t end = std::min(busiest->end, lastSweep_ + 1);
  // The first sweep after which the range's worker keeps at least half of the work left.
  const auto half = std::lower_bound(workBefore_.begin() + busiest->next + 1, workBefore_.begin() + end,
                                     workBefore_[static_cast<size_t>(busiest->next)] + (mostWork + 1) / 2);
  // With those sums and next 1, the target is 0 + 10, reached at index 2: the owner keeps sweep 1,
  // the taker gets 2 and 3.
  const int32_t begin = std::min(static_cast<int32_t>(half - workBefore_.begin()), lastBegin_);
  if (begin <= busiest->next || begin >= end ||
      static_cast<double>(work(begin, end)) < takeOverAbove_ * static_cast<double>(work(begin, begin + 1))) {
    return nullptr;
  }
  busiest->end = begin;
  SweepRange& taken = ranges_.emplace_back();
  taken.begin = begin;
  taken.end = end;
  taken.next = begin;
  // Sized up front, one entry per sweep taken.
  taken.counts.resize(static_cast<size_t>(end - begin));
  return &taken;
}

void SweepRanges::stop() {
  const std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
}

SweepRange* SweepRanges::holding(int32_t sweep) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (SweepRange& range : ranges_) {
    if (range.begin <= sweep && sweep < range.end) return &range;
  }
  return nullptr;
}

}  // namespace velmor
