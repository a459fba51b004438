#include "rank/progress.h"

#include <iomanip>
#include <string>

namespace velmor {
namespace {

void printStart(std::ostream& out, const ProgressTexts& texts, int32_t level) {
  out << std::string(static_cast<size_t>(texts.backspaces), '\b') << " Rank " << level << " - ";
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
  lastFlush = now;
  out.flush();
}

void printProgressHeader(std::ostream& out) {
  out << "               \t\t\t BNL level \t1\t2\t3\tFinal" << std::endl;
}

void printProgressLine(std::ostream& out, const ProgressTexts& texts, int32_t level, double percentDone,
                       const SweepCounts& counts) {
  printStart(out, texts, level);
  out << std::fixed << std::setprecision(1) << percentDone << texts.done;
  printCounts(out, counts);
}

void printFinalProgressLine(std::ostream& out, const ProgressTexts& texts, int32_t level, const SweepCounts& counts) {
  printStart(out, texts, level);
  out << texts.finalDone;
  printCounts(out, counts);
  out << std::endl;
}

void printSortProgressLine(std::ostream& out, int32_t levels, double percentDone) {
  out << "\r Rank " << levels << " - " << std::fixed << std::setprecision(1) << percentDone << "% done  ";
}

void printSortFinalLine(std::ostream& out, int32_t levels) {
  out << "\r Rank " << levels << " - 100% done    " << std::endl;
}

}  // namespace velmor
