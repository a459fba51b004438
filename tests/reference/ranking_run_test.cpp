/*
 * Tests the level-by-level ranking of rankByDominance and rankByTsd, including the exact bytes
 * they print. In a sweep, cases eliminate each other in three passes over windows, the survivors
 * meet in a final comparison, and those left get the next level; the expected tables fix the
 * survivor counts of these steps. Hand-made entries go through runEngine and compare ranks, flags,
 * rescaled ranks and console. Random tables are ranked a second time by nonDominatedSort, and
 * expectSortedLevels rebuilds the console from that sort. Repeated cases are removed first for the
 * weak engines, because there they eliminate each other.
 */
#include "reference/ranking_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <cstdio>
#include <ios>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference/dominance.h"

namespace velmor {
namespace {

// ---- The console texts, written out here independently of the display's own constants ----

struct Texts {
  // A console line after the header starts with this many backspaces, which move the terminal
  // cursor back over the line before.
  int backspaces;
  std::string done;
  std::string finalDone;
};

const Texts dominanceTexts{111, "% done     \t", "100% done     \t"};
const Texts thirdOrderTexts{120, "% done  \t", "100% done  \t"};
const std::string header = "               \t\t\t BNL level \t1\t2\t3\tFinal\n";

// Cases left after the first, second and third pass over the windows of one sweep.
struct Counts {
  uint32_t survived1, survived2, survived3;
};

// For {3, 2, 1} and 1 placed case this gives the tab-separated numbers 3, 2, 1, 1, followed by two
// spaces that belong to the expected bytes.
std::string countsText(const Counts& counts, int32_t placed) {
  return " N(points):\t" + std::to_string(counts.survived1) + "\t" + std::to_string(counts.survived2) + "\t" +
         std::to_string(counts.survived3) + "\t" + std::to_string(placed) + "  ";
}

std::string progressLine(const Texts& texts, int32_t level, const std::string& percent, const Counts& counts,
                         int32_t placed) {
  return std::string(static_cast<size_t>(texts.backspaces), '\b') + " Rank " + std::to_string(level) + " - " +
         percent + texts.done + countsText(counts, placed);
}

std::string finalLine(const Texts& texts, int32_t level, const Counts& counts) {
  return std::string(static_cast<size_t>(texts.backspaces), '\b') + " Rank " + std::to_string(level) + " - " +
         texts.finalDone + countsText(counts, 0) + "\n";
}

// ---- The engines under test ----

struct Engine {
  std::string name;
  bool thirdOrder;
  // Read only when thirdOrder is false; the values 0 to 3 select larger weak, smaller weak, larger
  // strict and smaller strict.
  int32_t direction;  // orders 1 to 3
  TsdTest test;       // order 4
  // This and strict restate the choice for referenceDominates, so they must agree with direction
  // or test, or the sort checks the wrong relation.
  bool largerBetter;
  bool strict;
  const Texts* texts;
};

const Engine largerWeak{"LargerWeak", false, 0, TsdTest::weak, true, false, &dominanceTexts};
const Engine smallerWeak{"SmallerWeak", false, 1, TsdTest::weak, false, false, &dominanceTexts};
const Engine largerStrict{"LargerStrict", false, 2, TsdTest::weak, true, true, &dominanceTexts};
const Engine smallerStrict{"SmallerStrict", false, 3, TsdTest::weak, false, true, &dominanceTexts};
const Engine thirdOrderWeak{"ThirdOrderWeak", true, 0, TsdTest::weak, true, false, &thirdOrderTexts};
const Engine thirdOrderStrict{"ThirdOrderStrict", true, 0, TsdTest::strict, true, true, &thirdOrderTexts};

const std::vector<Engine> allEngines{largerWeak, smallerWeak, largerStrict, smallerStrict, thirdOrderWeak,
                                     thirdOrderStrict};

struct RunResult {
  int32_t lastLevel;
  CaseVectors cases;
  std::string console;
};

// Runs the engine on case vectors that hold leftovers, which the run must reset.
RunResult runEngine(const Engine& engine, const ValueMatrix& values, const ValueMatrix& weighted, int32_t caseCount,
                    uint32_t windowSize, bool noRescale) {
  RunResult result{0, makeCaseVectors(caseCount), {}};
  result.cases.caseRank.assign(static_cast<size_t>(caseCount), 9);
  // A flag of 0 is what a placed case ends with, and 1 stays on a case that was never placed, so a
  // run that kept this leftover would start with cases that look already ranked.
  result.cases.caseFlag.assign(static_cast<size_t>(caseCount), 0);
  result.cases.caseNo.assign(static_cast<size_t>(caseCount), -1);
  result.cases.caseRank01.assign(static_cast<size_t>(caseCount), -7.0f);
  std::ostringstream out;
  // Taken from the rows, while the case count is passed in, because a matrix without variables has
  // no row to read it from.
  const auto variableCount = static_cast<int32_t>(values.size());
  result.lastLevel =
      engine.thirdOrder
          ? rankByTsd(result.cases, values, weighted, variableCount, caseCount, windowSize, noRescale, engine.test,
                      out)
          : rankByDominance(result.cases, values, variableCount, caseCount, windowSize, noRescale,
                            Direction{engine.direction}, out);
  result.console = out.str();
  return result;
}

std::vector<int32_t> caseNumbers(size_t count) {
  std::vector<int32_t> numbers(count);
  std::iota(numbers.begin(), numbers.end(), 0);
  return numbers;
}

// ---- Hand-made tables ----

struct RunCase {
  std::string name;
  Engine engine;
  ValueMatrix values;    // [variable][case]
  ValueMatrix weighted;  // order 4; empty means a copy of values
  int32_t caseCount;
  uint32_t windowSize;
  // Passed on as a bool: 0 asks for ranks rescaled to the range 0 to 1, 1 leaves the level itself
  // in caseRank01.
  int32_t noRescale;
  int32_t expectedLevel;
  std::vector<int32_t> expectedRanks;
  // 1 marks cases still without a place when the run stops; their rank is then the level of that
  // last sweep.
  std::vector<int32_t> expectedFlags;
  std::vector<float> expectedRank01;
  std::string expectedConsole;
};

void PrintTo(const RunCase& entry, std::ostream* out) { *out << entry.name; }

class RankingRunTable : public testing::TestWithParam<RunCase> {};

TEST_P(RankingRunTable, GivesLevelsAndConsole) {
  const RunCase& entry = GetParam();
  // With the weighted matrix a copy of the values, the order 4 engines decide on the values alone,
  // so one entry can serve them and the others.
  const ValueMatrix& weighted = entry.weighted.empty() ? entry.values : entry.weighted;
  const RunResult result =
      runEngine(entry.engine, entry.values, weighted, entry.caseCount, entry.windowSize, entry.noRescale);
  EXPECT_EQ(result.lastLevel, entry.expectedLevel);
  EXPECT_EQ(result.cases.caseRank, entry.expectedRanks);
  EXPECT_EQ(result.cases.caseFlag, entry.expectedFlags);
  EXPECT_EQ(result.cases.caseRank01, entry.expectedRank01);
  EXPECT_EQ(result.cases.caseNo, caseNumbers(static_cast<size_t>(entry.caseCount)));
  EXPECT_EQ(result.console, entry.expectedConsole);
}

std::vector<RunCase> runCases() {
  std::vector<RunCase> cases;
  // These entries suit both directions: reversing 1, 2, 3 against 3, 2, 1 still leaves no case
  // dominating, and where direction matters the expected ranks are chosen by largerBetter.
  for (const Engine& engine : allEngines) {
    const Texts& texts = *engine.texts;
    const std::string& name = engine.name;
    // Three cases no other case dominates: the first sweep places all of them.
    cases.push_back({"FirstSweepPlacesEveryCase" + name, engine, {{1, 2, 3}, {3, 2, 1}}, {}, 3, 300, 0, 1,
                     {1, 1, 1}, {0, 0, 0}, {1, 1, 1},
                     header + progressLine(texts, 1, "100.0", {3, 3, 3}, 3) + finalLine(texts, 1, {3, 3, 3})});
    // One level per sweep; after the first, only one case survived, so windows hold one case.
    const std::vector<int32_t> chainRanks =
        engine.largerBetter ? std::vector<int32_t>{3, 1, 2} : std::vector<int32_t>{1, 3, 2};
    // Level r of L becomes 1 - (r - 1) / (L - 1), so with three levels 1, 2, 3 turn into 1, 0.5,
    // 0.
    const std::vector<float> chainRank01 =
        engine.largerBetter ? std::vector<float>{0, 1, 0.5f} : std::vector<float>{1, 0, 0.5f};
    // The windows of sweep 2 hold one case each, so nobody is eliminated there and both remaining
    // cases count as survivors in the three passes; the final comparison then places one, which
    // makes 2 of 3 or 66.7.
    const std::string chainConsole = header + progressLine(texts, 1, "33.3", {1, 1, 1}, 1) +
                                     progressLine(texts, 2, "66.7", {2, 2, 2}, 1) +
                                     progressLine(texts, 3, "100.0", {1, 1, 1}, 1) + finalLine(texts, 3, {1, 1, 1});
    cases.push_back({"Chain" + name, engine, {{1, 3, 2}}, {}, 3, 300, 0, 3, chainRanks, {0, 0, 0}, chainRank01,
                     chainConsole});
    cases.push_back({"ChainNoRescale" + name, engine, {{1, 3, 2}}, {}, 3, 300, 1, 3, chainRanks, {0, 0, 0},
                     std::vector<float>(chainRanks.begin(), chainRanks.end()), chainConsole});
    // With a window of 1 every case passes the windows and the final comparison decides.
    cases.push_back({"ChainWindowOfOne" + name, engine, {{1, 3, 2}}, {}, 3, 1, 0, 3, chainRanks, {0, 0, 0},
                     chainRank01,
                     header + progressLine(texts, 1, "33.3", {3, 3, 3}, 1) +
                         progressLine(texts, 2, "66.7", {2, 2, 2}, 1) +
                         progressLine(texts, 3, "100.0", {1, 1, 1}, 1) + finalLine(texts, 3, {1, 1, 1})});
    // Without cases there is no sweep, so neither header nor progress line appears, only the final
    // line with level 0 and zero counts.
    cases.push_back({"NoCases" + name, engine, {{}, {}}, {}, 0, 300, 0, 0, {}, {}, {}, finalLine(texts, 0, {0, 0, 0})});
    // Without a variable nothing dominates: one sweep places every case on level 1.
    cases.push_back({"NoVariables" + name, engine, {}, {}, 4, 2, 0, 1, {1, 1, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 1},
                     header + progressLine(texts, 1, "100.0", {4, 4, 4}, 4) + finalLine(texts, 1, {4, 4, 4})});
    if (engine.strict) {
      cases.push_back({"EqualPair" + name, engine, {{5, 5}}, {}, 2, 300, 0, 1, {1, 1}, {0, 0}, {1, 1},
                       header + progressLine(texts, 1, "100.0", {2, 2, 2}, 2) + finalLine(texts, 1, {2, 2, 2})});
      cases.push_back({"ThreeEqualWindowOfTwo" + name, engine, {{5, 5, 5}}, {}, 3, 2, 0, 1, {1, 1, 1}, {0, 0, 0},
                       {1, 1, 1},
                       header + progressLine(texts, 1, "100.0", {3, 3, 3}, 3) + finalLine(texts, 1, {3, 3, 3})});
    } else {
      // Equal cases eliminate each other: the sweep places nothing and the run stops, both on level 1.
      cases.push_back({"EqualPair" + name, engine, {{5, 5}}, {}, 2, 300, 0, 1, {1, 1}, {1, 1}, {1, 1},
                       header + finalLine(texts, 1, {0, 0, 0})});
      // {a, b} eliminate each other in their window; c, alone in its window, gets level 1 and the
      // window size drops to 1, so a and b only meet again in the final comparison of sweep 2.
      cases.push_back({"ThreeEqualWindowOfTwo" + name, engine, {{5, 5, 5}}, {}, 3, 2, 0, 2, {2, 2, 1}, {1, 1, 0},
                       {0, 0, 1},
                       header + progressLine(texts, 1, "33.3", {1, 1, 1}, 1) + finalLine(texts, 2, {2, 2, 2})});
      // Compared with EqualPair the elimination happens after the windows, so the final line
      // reports 3, 3, 3 survivors although nothing was placed.
      cases.push_back({"ThreeEqualWindowOfOne" + name, engine, {{5, 5, 5}}, {}, 3, 1, 0, 1, {1, 1, 1}, {1, 1, 1},
                       {1, 1, 1}, header + finalLine(texts, 1, {3, 3, 3})});
    }
  }
  // The values 5, 5, 4 make c the worst only where larger is better, and only weak engines let a
  // and b eliminate each other.
  for (const Engine& engine : {largerWeak, thirdOrderWeak}) {
    const Texts& texts = *engine.texts;
    // c's only dominators a and b sit in another window and eliminate each other: c gets level 1.
    cases.push_back({"DominatedCaseInOtherWindow" + engine.name, engine, {{5, 5, 4}}, {}, 3, 2, 0, 2, {2, 2, 1},
                     {1, 1, 0}, {0, 0, 1},
                     header + progressLine(texts, 1, "33.3", {1, 1, 1}, 1) + finalLine(texts, 2, {2, 2, 2})});
  }
  for (const Engine& engine : {largerStrict, thirdOrderStrict}) {
    const Texts& texts = *engine.texts;
    // Windows of two over 1..6: the survivor counts shrink level by level, and the window
    // size drops to 1 only in sweep 5.
    const std::string console = header + progressLine(texts, 1, "16.7", {3, 2, 1}, 1) +
                                progressLine(texts, 2, "33.3", {3, 2, 1}, 1) +
                                progressLine(texts, 3, "50.0", {2, 1, 1}, 1) +
                                progressLine(texts, 4, "66.7", {2, 1, 1}, 1) +
                                progressLine(texts, 5, "83.3", {1, 1, 1}, 1) +
                                progressLine(texts, 6, "100.0", {1, 1, 1}, 1) + finalLine(texts, 6, {1, 1, 1});
    // Sweep 1 pairs (1, 2), (3, 4), (5, 6) and keeps 2, 4, 6; the second pass pairs (2, 4) and
    // leaves 6 alone, keeping 4 and 6; the third keeps 6. That gives the counts 3, 2, 1. The first
    // pass's count caps the next window size: it is still 2 in sweep 4 and falls to 1 in sweep 5.
    cases.push_back({"WindowsOfTwo" + engine.name, engine, {{1, 2, 3, 4, 5, 6}}, {}, 6, 2, 0, 6,
                     {6, 5, 4, 3, 2, 1}, {0, 0, 0, 0, 0, 0}, {0, 0.2f, 0.4f, 0.6f, 0.8f, 1}, console});
    // A window larger than the table is lowered to the number of cases.
    const std::string fiveConsole = header + progressLine(texts, 1, "20.0", {1, 1, 1}, 1) +
                                    progressLine(texts, 2, "40.0", {4, 4, 4}, 1) +
                                    progressLine(texts, 3, "60.0", {3, 3, 3}, 1) +
                                    progressLine(texts, 4, "80.0", {2, 2, 2}, 1) +
                                    progressLine(texts, 5, "100.0", {1, 1, 1}, 1) + finalLine(texts, 5, {1, 1, 1});
    // 5 is the table size itself, and 4294967295 is the largest uint32_t, where adding 1 would
    // wrap to 0, so the size has to be lowered before positions are computed from it.
    for (const uint32_t windowSize : {5u, 1000u, 4294967295u}) {
      cases.push_back({"FiveCasesWindow" + std::to_string(windowSize) + engine.name, engine, {{4, 1, 5, 2, 3}}, {},
                       5, windowSize, 0, 5, {2, 5, 1, 4, 3}, {0, 0, 0, 0, 0}, {0.75f, 0, 1, 0.25f, 0.5f},
                       fiveConsole});
    }
  }
  for (const Engine& engine : {thirdOrderWeak, thirdOrderStrict}) {
    const Texts& texts = *engine.texts;
    // Larger on both values, smaller on one weighted value: incomparable.
    cases.push_back({"LargerValuesSmallerWeighted" + engine.name, engine, {{3, 1}, {3, 1}}, {{1, 2}, {2, 1}}, 2, 300,
                     0, 1, {1, 1}, {0, 0}, {1, 1},
                     header + progressLine(texts, 1, "100.0", {2, 2, 2}, 2) + finalLine(texts, 1, {2, 2, 2})});
    // Equal values; the weighted values, carried through every window, decide in the final comparison.
    cases.push_back({"WeightedDecidesAfterWindows" + engine.name, engine, {{1, 1}}, {{1, 2}}, 2, 1, 0, 2, {2, 1},
                     {0, 0}, {0, 1},
                     header + progressLine(texts, 1, "50.0", {2, 2, 2}, 1) +
                         progressLine(texts, 2, "100.0", {1, 1, 1}, 1) + finalLine(texts, 2, {1, 1, 1})});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(RankingRun, RankingRunTable, testing::ValuesIn(runCases()),
                         [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

TEST(RankingRun, ProgressLineLeavesFixedOneDecimalNotation) {
  for (const Engine& engine : {largerWeak, thirdOrderWeak}) {
    CaseVectors cases = makeCaseVectors(2);
    std::ostringstream out;
    // Case 1 beats case 0, so two sweeps each place one case and print a percentage, which sets
    // the stream's format.
    const ValueMatrix values{{1, 2}};
    if (engine.thirdOrder) {
      rankByTsd(cases, values, values, 1, 2, 300, false, engine.test, out);
    } else {
      rankByDominance(cases, values, 1, 2, 300, false, Direction{engine.direction}, out);
    }
    EXPECT_TRUE((out.flags() & std::ios::floatfield) == std::ios::fixed) << engine.name;
    EXPECT_EQ(out.precision(), 1) << engine.name;
  }
}

TEST(RankingRun, WithoutProgressLineNotationIsUntouched) {
  for (const Engine& engine : {largerWeak, thirdOrderWeak}) {
    CaseVectors cases = makeCaseVectors(2);
    std::ostringstream out;
    const ValueMatrix values{{5, 5}};  // the only sweep places nothing
    if (engine.thirdOrder) {
      rankByTsd(cases, values, values, 1, 2, 300, false, engine.test, out);
    } else {
      rankByDominance(cases, values, 1, 2, 300, false, Direction{engine.direction}, out);
    }
    // A new stream has no floatfield bit set and precision 6, so these checks show that the
    // defaults are still in place.
    EXPECT_EQ(out.flags() & std::ios::floatfield, std::ios::fmtflags{}) << engine.name;
    EXPECT_EQ(out.precision(), 6) << engine.name;
  }
}

// ---- Random tables against a plain non-dominated sort ----

struct Table {
  int32_t caseCount;
  ValueMatrix values;
  ValueMatrix weighted;
  uint32_t windowSize;
};

// Few distinct values, so that ties and repeated cases are frequent.
Table randomTable(std::mt19937& generator) {
  std::uniform_int_distribution<int32_t> caseCountDistribution(1, 60);
  std::uniform_int_distribution<size_t> variableCountDistribution(0, 6);
  std::uniform_int_distribution<uint32_t> windowDistribution(1, 10);
  std::uniform_int_distribution<int> distinctDistribution(1, 4);
  Table table;
  table.caseCount = caseCountDistribution(generator);
  const size_t variableCount = variableCountDistribution(generator);
  table.windowSize = windowDistribution(generator);
  static const float choices[] = {0.0f, 0.5f, 1.0f, 2.5f};
  // Draws from the first 1 to 4 choices; with one choice the matrix is all zeros and the cases are
  // all equal.
  std::uniform_int_distribution<int> valueDistribution(0, distinctDistribution(generator) - 1);
  // The weighted matrix is drawn independently, so cases can tie on the values and still differ on
  // the weighted ones.
  for (ValueMatrix* matrix : {&table.values, &table.weighted}) {
    matrix->assign(variableCount, std::vector<float>(static_cast<size_t>(table.caseCount)));
    for (std::vector<float>& row : *matrix) {
      for (float& value : row) value = choices[valueDistribution(generator)];
    }
  }
  return table;
}

// True when case j is nowhere worse than case i and, for a strict engine, better at least once.
// With one variable and the values 5 and 5 the weak engines say true in both directions, the
// strict ones false.
bool referenceDominates(const Engine& engine, const Table& table, size_t j, size_t i) {
  // Without this, the loop would run zero times and a weak engine would report dominance.
  if (table.values.empty()) return false;
  bool better = false;
  for (size_t m = 0; m < table.values.size(); ++m) {
    const float x = table.values[m][j];
    const float y = table.values[m][i];
    if (engine.largerBetter ? x < y : x > y) return false;
    better = better || (engine.largerBetter ? x > y : x < y);
    if (engine.thirdOrder) {
      if (table.weighted[m][j] < table.weighted[m][i]) return false;
      better = better || table.weighted[m][j] > table.weighted[m][i];
    }
  }
  return !engine.strict || better;
}

// Level L is exactly the set of cases that no case without a level dominates.
std::vector<int32_t> nonDominatedSort(const Engine& engine, const Table& table) {
  const auto count = static_cast<size_t>(table.caseCount);
  // 0 means no level yet, so it also marks the cases that can still dominate.
  std::vector<int32_t> ranks(count, 0);
  size_t placed = 0;
  for (int32_t level = 1; placed < count; ++level) {
    // Levels are assigned only after the scan. If case 0 got its level at once, case 1 would no
    // longer see it as a dominator and could join the same front.
    std::vector<size_t> front;
    for (size_t i = 0; i < count; ++i) {
      if (ranks[i] != 0) continue;
      bool dominated = false;
      for (size_t j = 0; j < count && !dominated; ++j) {
        // A case is not compared with itself, because under weak dominance it would dominate
        // itself.
        dominated = j != i && ranks[j] == 0 && referenceDominates(engine, table, j, i);
      }
      if (!dominated) front.push_back(i);
    }
    // Equal cases under weak dominance can leave no front; without the break the loop would not
    // end.
    if (front.empty()) break;
    for (const size_t i : front) ranks[i] = level;
    placed += front.size();
  }
  return ranks;
}

// Keeps the first of every group of cases that are equal on all compared values.
Table withoutRepeatedCases(const Engine& engine, const Table& table) {
  // With no variable sameCase would find every pair equal and reduce the table to one case.
  if (table.values.empty()) return table;
  Table result{0, ValueMatrix(table.values.size()), ValueMatrix(table.weighted.size()), table.windowSize};
  const auto sameCase = [&](size_t a, size_t b) {
    for (size_t m = 0; m < table.values.size(); ++m) {
      if (table.values[m][a] != table.values[m][b]) return false;
      // Cases that differ only in the weighted values are repeats for orders 1 to 3 but not for
      // order 4, so the result depends on the engine.
      if (engine.thirdOrder && table.weighted[m][a] != table.weighted[m][b]) return false;
    }
    return true;
  };
  for (size_t c = 0; c < static_cast<size_t>(table.caseCount); ++c) {
    bool repeated = false;
    for (size_t earlier = 0; earlier < c && !repeated; ++earlier) repeated = sameCase(earlier, c);
    if (repeated) continue;
    for (size_t m = 0; m < table.values.size(); ++m) {
      result.values[m].push_back(table.values[m][c]);
      result.weighted[m].push_back(table.weighted[m][c]);
    }
    ++result.caseCount;
  }
  return result;
}

std::string describe(const Engine& engine, const Table& table) {
  std::ostringstream text;
  text << engine.name << ", " << table.caseCount << " cases, window " << table.windowSize << ", values";
  for (const std::vector<float>& row : table.values) {
    text << " [";
    for (const float value : row) text << ' ' << value;
    text << " ]";
  }
  if (engine.thirdOrder) {
    text << ", weighted";
    for (const std::vector<float>& row : table.weighted) {
      text << " [";
      for (const float value : row) text << ' ' << value;
      text << " ]";
    }
  }
  return text.str();
}

// The remaining cases are those without a level after the sweep: 2 of 3 gives 33.3, 0 gives 100.0.
std::string percentText(size_t remaining, size_t count) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f",
                100.0 - static_cast<double>(remaining) * 100.0 / static_cast<double>(count));
  return text;
}

// Compares the run with the sort: levels, rank values, and the console byte for byte with the
// survivor counts read back from it (they depend on the windows) and checked for consistency.
void expectSortedLevels(const Engine& engine, const Table& table) {
  SCOPED_TRACE(describe(engine, table));
  const std::vector<int32_t> expectedRanks = nonDominatedSort(engine, table);
  const auto count = static_cast<size_t>(table.caseCount);
  const RunResult result = runEngine(engine, table.values, table.weighted, table.caseCount, table.windowSize, 0);

  int32_t levelCount = 0;
  for (const int32_t rank : expectedRanks) levelCount = rank > levelCount ? rank : levelCount;
  ASSERT_EQ(result.cases.caseRank, expectedRanks);
  EXPECT_EQ(result.lastLevel, levelCount);
  EXPECT_EQ(result.cases.caseFlag, std::vector<int32_t>(count, 0));
  EXPECT_EQ(result.cases.caseNo, caseNumbers(count));
  for (size_t u = 0; u < count; ++u) {
    // A single level would divide by zero, so its share is 0 and the rank value 1. The arithmetic
    // stays in double and is rounded to float once, since the comparison is exact.
    const double share = levelCount > 1 ? static_cast<double>(expectedRanks[u] - 1) / (levelCount - 1) : 0.0;
    EXPECT_EQ(result.cases.caseRank01[u], static_cast<float>(1.0 - share)) << "case " << u;
  }

  std::vector<std::string> pieces;
  const std::string& console = result.console;
  ASSERT_EQ(console.compare(0, header.size(), header), 0) << "no header";
  // After the header the console is a series of backspace runs, each followed by text without
  // backspaces, so the next backspace ends a piece.
  for (size_t start = header.size(); start < console.size();) {
    const size_t text = console.find_first_not_of('\b', start);
    if (text == std::string::npos) break;
    const size_t end = console.find('\b', text);
    pieces.push_back(console.substr(text, end == std::string::npos ? std::string::npos : end - text));
    start = end == std::string::npos ? console.size() : end;
  }
  ASSERT_EQ(pieces.size(), static_cast<size_t>(levelCount) + 1) << "one progress line per level, then the final";
  std::string expectedConsole = header;
  size_t remaining = count;
  Counts counts{0, 0, 0};
  for (int32_t level = 1; level <= levelCount; ++level) {
    const std::string& piece = pieces[static_cast<size_t>(level - 1)];
    const size_t at = piece.find(" N(points):\t");
    ASSERT_NE(at, std::string::npos) << piece;
    // White space in a scanf format matches any amount of white space, so this only extracts the
    // numbers; the tabs themselves are checked by the full comparison at the end.
    ASSERT_EQ(std::sscanf(piece.c_str() + at, " N(points):\t%u\t%u\t%u", &counts.survived1, &counts.survived2,
                          &counts.survived3),
              3)
        << piece;
    const auto placed = static_cast<int32_t>(std::count(expectedRanks.begin(), expectedRanks.end(), level));
    // Passes only remove cases, so the numbers can only fall from the remaining cases down to the
    // placed ones.
    EXPECT_LE(counts.survived1, remaining) << "level " << level;
    EXPECT_LE(counts.survived2, counts.survived1) << "level " << level;
    EXPECT_LE(counts.survived3, counts.survived2) << "level " << level;
    EXPECT_LE(static_cast<uint32_t>(placed), counts.survived3) << "level " << level;
    // Lowered before the line is built, because the percentage already includes the cases of this
    // level.
    remaining -= static_cast<size_t>(placed);
    expectedConsole += progressLine(*engine.texts, level, percentText(remaining, count), counts, placed);
  }
  // The counts still hold the last level's numbers, which the final line repeats with 0 placed.
  expectedConsole += finalLine(*engine.texts, levelCount, counts);
  EXPECT_EQ(console, expectedConsole);
}

constexpr int randomTableCount = 300;

TEST(RankingRun, StrictLevelsAreNonDominatedSorts) {
  // The fixed seed repeats the same tables on each run with one standard library; the
  // distributions may draw differently in another.
  std::mt19937 generator(20240611u);
  for (int index = 0; index < randomTableCount; ++index) {
    SCOPED_TRACE("table " + std::to_string(index));
    const Table table = randomTable(generator);
    for (const Engine& engine : {largerStrict, smallerStrict, thirdOrderStrict}) expectSortedLevels(engine, table);
    if (HasFailure()) return;  // one failing table is enough to read
  }
}

// Without repeated cases weak dominance between two different cases is strict dominance, so
// the windows cannot change the outcome either.
TEST(RankingRun, WeakLevelsWithoutRepeatedCasesAreNonDominatedSorts) {
  std::mt19937 generator(19980303u);
  for (int index = 0; index < randomTableCount; ++index) {
    SCOPED_TRACE("table " + std::to_string(index));
    const Table table = randomTable(generator);
    for (const Engine& engine : {largerWeak, smallerWeak, thirdOrderWeak}) {
      // Repeats would break the comparison: for 5, 5, 4 the sort finds no front at all, while a
      // run with windows of two puts the 4 on level 1. They are removed per engine, since the
      // engine decides which values count for equality.
      expectSortedLevels(engine, withoutRepeatedCases(engine, table));
    }
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace velmor
