// Ranks one table with the reference engine and with the fast engine, checks that both give the
// same levels, rank values and console output, and prints their times and the ratio. With
// --fast-only N it runs only the fast engine, N times, and prints the fastest and the median time.
// --first-level 1 keeps the first window level by filtering the changed windows anew throughout,
// 2 by following the moving cases throughout, 3 by following them several sweeps ahead once the
// levels are known (0, the default: the engine chooses as it goes).
// --sort 1 ranks by the sorting engine instead of the windows (a strict direction only).
//
//   compare_engines TABLE [--order N] [--direction N] [--threads N] [--window N] [--fast-only N]
//                   [--first-level N] [--sort 1]
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "input/read_input_table.h"
#include "prepare/prepare_rows.h"
#include "rank/ranking.h"
#include "reference/ranking_run.h"
#include "reference/value_matrices.h"

namespace {

using namespace velmor;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: compare_engines TABLE [--order N] [--direction N] [--threads N] [--window N]"
                 " [--fast-only N] [--first-level N] [--sort 1]\n";
    return 2;
  }
  SettingNumbers numbers;
  unsigned threads = 0;
  int fastOnlyRuns = 0;
  int firstLevel = 0;
  bool sorting = false;
  for (int index = 2; index + 1 < argc; index += 2) {
    const int value = std::atoi(argv[index + 1]);
    if (std::strcmp(argv[index], "--order") == 0) numbers.order = value;
    if (std::strcmp(argv[index], "--direction") == 0) numbers.direction = value;
    if (std::strcmp(argv[index], "--threads") == 0) threads = static_cast<unsigned>(value);
    if (std::strcmp(argv[index], "--window") == 0) numbers.windowSize = static_cast<uint32_t>(value);
    if (std::strcmp(argv[index], "--fast-only") == 0) fastOnlyRuns = value;
    if (std::strcmp(argv[index], "--first-level") == 0) firstLevel = value;
    if (std::strcmp(argv[index], "--sort") == 0) sorting = value != 0;
  }
  const RunSettings settings = decodeSettings(numbers);
  std::ostringstream summary;
  InputTable table;
  std::vector<std::string> warnings;
  const Clock::time_point readStart = Clock::now();
  if (MaybeError error = readInputTable(argv[1], settings, summary, table, warnings, threads)) {
    std::cerr << error->message << '\n';
    return 8;
  }
  const double readSeconds = secondsSince(readStart);
  prepareRows(table.rows, settings.order, settings.transform, threads);
  RankingSettings ranking = rankingSettings(settings, table.caseCount,
                                               sorting ? RankingEngine::sort : RankingEngine::windows, threads);
  if (firstLevel == 1) ranking.firstLevel = FirstLevelMethod::filterAnew;
  if (firstLevel == 2) ranking.firstLevel = FirstLevelMethod::followMovingCases;
  if (firstLevel == 3) ranking.firstLevel = FirstLevelMethod::followAhead;

  if (fastOnlyRuns > 0) {
    orientRows(table.rows, settings.direction);
    std::vector<double> seconds;
    for (int run = 0; run < fastOnlyRuns; ++run) {
      CaseVectors cases = makeCaseVectors(table.caseCount);
      std::ostringstream console;
      const Clock::time_point start = Clock::now();
      rankCases(cases, table.rows, ranking, console);
      seconds.push_back(secondsSince(start));
    }
    std::sort(seconds.begin(), seconds.end());
    std::cout << argv[1] << ": fast engine, fastest of " << fastOnlyRuns << " runs " << seconds.front()
              << " s, median " << seconds[seconds.size() / 2] << " s\n";
    return 0;
  }

  ValueMatrix values;
  ValueMatrix weighted;
  toValueMatrices(table.rows, values, weighted);
  CaseVectors reference = makeCaseVectors(table.caseCount);
  std::ostringstream referenceConsole;
  const Clock::time_point referenceStart = Clock::now();
  rankByReference(reference, values, weighted, ranking, referenceConsole);
  const double referenceSeconds = secondsSince(referenceStart);

  CaseVectors fast = makeCaseVectors(table.caseCount);
  std::ostringstream fastConsole;
  orientRows(table.rows, settings.direction);
  const Clock::time_point fastStart = Clock::now();
  const int32_t levels = rankCases(fast, table.rows, ranking, fastConsole);
  const double fastSeconds = secondsSince(fastStart);

  const bool same = fast.caseRank == reference.caseRank && fast.caseRank01 == reference.caseRank01 &&
                    fast.caseFlag == reference.caseFlag && fastConsole.str() == referenceConsole.str();
  const double cases = table.caseCount;
  std::cout << argv[1] << ": " << table.caseCount << " cases x " << table.variableCount << " variables, order "
            << settings.order.number << ", direction " << settings.direction.number << ", " << levels << " levels\n"
            << "  reading  " << readSeconds << " s\n"
            << "  reference engine " << referenceSeconds << " s (" << cases / referenceSeconds << " cases/s)\n"
            << "  fast engine      " << fastSeconds << " s (" << cases / fastSeconds << " cases/s)\n"
            << "  ratio " << referenceSeconds / fastSeconds << "x, results " << (same ? "identical" : "DIFFERENT")
            << '\n';
  return same ? 0 : 1;
}
