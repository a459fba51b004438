#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace velmor {

// The first level in [low, high) that fails a test which holds on a first run of levels and fails
// on all the others, searched outward from guess (brought into the range) in doubling steps, then
// by halves: fewer probes than halving alone when the answer lies near the guess. One probe at a
// time, so that the probes of many searches can be answered together (one reduction over the
// processes of a run for all of them): start, then tell each probe's outcome until done; then
// result is the first level that failed.
class SteppedSearch {
 public:
  void start(size_t low, size_t high, size_t guess) {
    low_ = low;
    high_ = high;
    if (low >= high) {
      stage_ = Stage::done;
      return;
    }
    probe_ = std::clamp(guess, low, high - 1);
    stage_ = Stage::guess;
  }
  bool done() const { return stage_ == Stage::done; }
  size_t probe() const { return probe_; }
  size_t result() const { return low_; }

  void tell(bool holds) {
    if (stage_ == Stage::done) return;
    if (holds) {
      low_ = probe_ + 1;
    } else {
      high_ = probe_;
    }
    // Out from the guess while the test keeps its answer, doubling the step; by halves once it
    // turns.
    switch (stage_) {
      case Stage::guess:
        step_ = 1;
        stage_ = holds ? Stage::up : Stage::down;
        break;
      case Stage::up:
      case Stage::down:
        if (holds == (stage_ == Stage::up)) {
          step_ *= 2;
        } else {
          stage_ = Stage::halves;
        }
        break;
      case Stage::halves:
      case Stage::done:
        break;
    }
    nextProbe();
  }

 private:
  enum class Stage : uint8_t { guess, up, down, halves, done };

  void nextProbe() {
    if (low_ >= high_) {
      stage_ = Stage::done;
    } else if (stage_ == Stage::up) {
      probe_ = std::min(low_ + step_ - 1, high_ - 1);
    } else if (stage_ == Stage::down) {
      probe_ = high_ - std::min(step_, high_ - low_);
    } else {
      stage_ = Stage::halves;
      probe_ = low_ + (high_ - low_) / 2;
    }
  }

  size_t low_ = 0;
  size_t high_ = 0;
  size_t probe_ = 0;
  size_t step_ = 1;
  Stage stage_ = Stage::done;
};

// SteppedSearch with the test answering each probe at once.
template <typename Holds>
size_t firstFailingNear(size_t low, size_t high, size_t guess, const Holds& holds) {
  SteppedSearch search;
  search.start(low, high, guess);
  while (!search.done()) search.tell(holds(search.probe()));
  return search.result();
}

}  // namespace velmor
