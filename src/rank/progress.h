#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

#include "core/run_settings.h"

namespace velmor {

// The texts that differ between the engines' progress displays.
struct ProgressTexts {
  int backspaces;          // how many backspaces bring the cursor back over the previous line
  const char* done;        // after the percentage
  const char* finalDone;   // in place of the percentage on the final line
};

inline constexpr ProgressTexts dominanceProgressTexts{111, "% done     \t", "100% done     \t"};
inline constexpr ProgressTexts tsdProgressTexts{120, "% done  \t", "100% done  \t"};

// The texts of the order's engine: order 4 has its own.
inline const ProgressTexts& progressTexts(Order order) {
  return order.isWeighted() ? tsdProgressTexts : dominanceProgressTexts;
}

// The survivor counts of one sweep and the cases it placed.
struct SweepCounts {
  uint32_t survived1 = 0;
  uint32_t survived2 = 0;
  uint32_t survived3 = 0;
  int32_t placed = 0;
};

// Pushes the rewritten progress line to the console now and then (the line has no line end to
// flush it), without a flush for every line of a fast run.
struct ProgressPacer {
  std::chrono::steady_clock::time_point lastFlush = std::chrono::steady_clock::now();
  void pace(std::ostream& out);
};

void printProgressHeader(std::ostream& out);

// Rewrites the progress line in place, with no line end. Leaves the stream in fixed notation
// with one decimal.
void printProgressLine(std::ostream& out, const ProgressTexts& texts, int32_t level, double percentDone,
                       const SweepCounts& counts);

// The closing line, "100% done", ended.
void printFinalProgressLine(std::ostream& out, const ProgressTexts& texts, int32_t level, const SweepCounts& counts);

// The sorting engine's line, rewritten in place: the levels found so far and the share of the
// cases placed, in fixed notation with one decimal.
void printSortProgressLine(std::ostream& out, int32_t levels, double percentDone);

// The sorting engine's closing line, ended.
void printSortFinalLine(std::ostream& out, int32_t levels);

}  // namespace velmor
