/*
 * Redraws a ranking's progress on a single line of a stream. Every redraw moves the cursor back,
 * erases the old line on a terminal, then writes the level and the share done. Only the header and
 * the closing lines end with std::endl, which also flushes; a redrawn line stays in the stream's
 * buffer until ProgressPacer or the caller flushes it.
 */
#include "rank/progress.h"

#include <iomanip>
#include <string>
#include <string_view>

namespace velmor {
namespace {

// ANSI "erase in line": from the cursor to the end of the line.
constexpr const char* eraseToLineEnd = "\x1b[K";

// Brings the cursor back to the start of the line (backspaces or a carriage return), and on a
// terminal erases what the older line left there.
void returnToLineStart(std::ostream& out, std::string_view moveBack, ConsoleKind console) {
  out << moveBack;
  if (console == ConsoleKind::terminal) out << eraseToLineEnd;
}

void printStart(std::ostream& out, const ProgressTexts& texts, ConsoleKind console, int32_t level) {
  // The count is fixed by texts, not measured from the line last written.
  returnToLineStart(out, std::string(static_cast<size_t>(texts.backspaces), '\b'), console);
  out << " Rank " << level << " - ";
}

void printCounts(std::ostream& out, const SweepCounts& counts) {
  out << " N(points):\t" << counts.survived1 << '\t' << counts.survived2 << '\t' << counts.survived3 << '\t'
      << counts.placed << "  ";
}

}  // namespace

void ProgressPacer::pace(std::ostream& out) {
  constexpr auto interval = std::chrono::milliseconds(100);
  const auto now = std::chrono::steady_clock::now();
  if (now - lastFlush < interval) return;
  // Moves only when a flush follows: after one at 0 ms, calls at 40 and 90 ms return and one at
  // 130 ms flushes. Updating it on every call would keep frequent callers from ever flushing.
  lastFlush = now;
  out.flush();
}

void printProgressHeader(std::ostream& out) {
  out << "               \t\t\t BNL level \t1\t2\t3\tFinal" << std::endl;
}

void printProgressLine(std::ostream& out, const ProgressTexts& texts, ConsoleKind console, int32_t level,
                       double percentDone, const SweepCounts& counts) {
  printStart(out, texts, console, level);
  out << std::fixed << std::setprecision(1) << percentDone << texts.done;
  printCounts(out, counts);
}

void printFinalProgressLine(std::ostream& out, const ProgressTexts& texts, ConsoleKind console, int32_t level,
                            const SweepCounts& counts) {
  printStart(out, texts, console, level);
  out << texts.finalDone;
  printCounts(out, counts);
  out << std::endl;
}

void printSortProgressLine(std::ostream& out, ConsoleKind console, int32_t levels, double percentDone) {
  returnToLineStart(out, "\r", console);
  out << " Rank " << levels << " - " << std::fixed << std::setprecision(1) << percentDone << "% done  ";
}

void printSortFinalLine(std::ostream& out, ConsoleKind console, int32_t levels) {
  returnToLineStart(out, "\r", console);
  // The trailing spaces make "100% done    " 13 characters, enough to cover "99.5% done  " with 12
  // where nothing is erased.
  out << " Rank " << levels << " - 100% done    " << std::endl;
}

}  // namespace velmor
