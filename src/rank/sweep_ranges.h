#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "rank/progress.h"

namespace velmor {

// Consecutive sweeps of the windowed run that one worker runs, each on the pool the sweeps before
// it left.
struct SweepRange {
  int32_t begin = 1;
  int32_t end = INT32_MAX;  // the sweep after its last: lowered when another worker takes over the rest
  int32_t next = 1;         // the next sweep its worker runs
  std::vector<SweepCounts> counts;   // per sweep from begin
  std::atomic<int32_t> finished{0};  // the sweeps from begin whose counts are written
};

// The ranges of sweeps the workers of a windowed run share. At first one range holds every sweep,
// for the calling thread; once the levels of all cases are known, a worker without a range takes
// over the later half (by work) of the range with the most work left. Every call but first()
// locks: a worker claims each of its sweeps.
class SweepRanges {
 public:
  SweepRanges();

  // The range that starts at sweep 1.
  SweepRange& first() { return ranges_.front(); }

  // Lets the workers take over sweeps. poolBefore: per sweep from 1 up to the last, the pool size
  // before it (index 0 unused); lastBegin: the last sweep a range taken over may start with; a
  // range is taken over only when its later half is at least takeOverAbove sweeps of the pool at
  // its start.
  void allowTakeOver(const std::vector<uint64_t>& poolBefore, int32_t lastBegin, double takeOverAbove);

  // The next sweep of range for its worker, or false when the range ends before it or the run stops.
  bool claim(SweepRange& range, int32_t& sweep);

  // The pool of range was empty before sweep: nothing after it.
  void endAt(SweepRange& range, int32_t sweep);

  // A new range with the later half of the range with the most work left, or nullptr when it is
  // not worth a new start.
  SweepRange* takeOver();

  // No sweep is claimed any more.
  void stop();

  // The range that holds sweep, or nullptr.
  SweepRange* holding(int32_t sweep);

 private:
  uint64_t work(int32_t from, int32_t to) const { return workBefore_[static_cast<size_t>(to)] - workBefore_[static_cast<size_t>(from)]; }

  std::mutex mutex_;
  std::deque<SweepRange> ranges_;  // a deque: a range stays where it is while others are added
  bool stopped_ = false;
  std::vector<uint64_t> workBefore_;  // per sweep: the pool sizes of the sweeps before it summed
  int32_t lastSweep_ = 0;             // 0: no range may be taken over
  int32_t lastBegin_ = 0;
  double takeOverAbove_ = 0;
};

}  // namespace velmor
