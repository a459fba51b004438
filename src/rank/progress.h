#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

#include "core/run_settings.h"

namespace velmor {

// What standard output is, decided once by the front end. A file or a pipe keeps every redrawn
// progress line byte for byte; a terminal shows only the last, and there the cursor moves back
// over the old line without erasing it, so digits of a longer old line would show through the
// tabs and the end of the new one. On a terminal each redraw therefore erases the old line first.
enum class ConsoleKind { fileOrPipe, terminal };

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
// with one decimal. On a terminal the old line is erased to its end (ESC [ K) once the cursor is
// back at its start; otherwise the bytes are the backspaces and the pieces alone.
void printProgressLine(std::ostream& out, const ProgressTexts& texts, ConsoleKind console, int32_t level,
                       double percentDone, const SweepCounts& counts);

// The closing line, "100% done", ended; erased first on a terminal, as the progress line.
void printFinalProgressLine(std::ostream& out, const ProgressTexts& texts, ConsoleKind console, int32_t level,
                            const SweepCounts& counts);

// The sorting engine's line, rewritten in place: the levels found so far and the share of the
// cases placed, in fixed notation with one decimal; erased first on a terminal.
void printSortProgressLine(std::ostream& out, ConsoleKind console, int32_t levels, double percentDone);

// The sorting engine's closing line, ended; erased first on a terminal.
void printSortFinalLine(std::ostream& out, ConsoleKind console, int32_t levels);

}  // namespace velmor
