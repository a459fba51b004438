/*
 * Checks dominance between two entries of a work set and the assignment of a level to the entries
 * no other entry dominates. Tables written entry by entry become variable-major sets through
 * makeSet and makeWeightedSet, then go to dominates and assignFront, or to dominatesTsd and
 * assignFrontTsd, which judge values and weighted values together. The assignments change ranks
 * and flags in place, so tests that check the rest of the set copy it first. Front tables with
 * larger values better run twice, the second time as weighted sets with weights equal to the
 * values. Sets that the builders cannot express, such as ranked entries or variables without
 * values, are written out by hand.
 */
#include "reference/dominance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "reference/work_set.h"

namespace velmor {
namespace {

// One vector of values per entry (entry-major, as a reader writes a table of cases).
using Entries = std::vector<std::vector<float>>;

// The level the front assignments give in these tests; not 1, so that it cannot be confused
// with a default.
constexpr int32_t L = 4;

// Transposes the table: {{1, 2}, {3, 4}} becomes {{1, 3}, {2, 4}}. A row shorter than
// variableCount makes at() throw instead of reading past its end, and values beyond variableCount
// are dropped.
ValueMatrix variableMajor(const Entries& entries, size_t variableCount) {
  ValueMatrix values(variableCount);
  for (const std::vector<float>& entry : entries) {
    for (size_t m = 0; m < variableCount; ++m) values[m].push_back(entry.at(m));
  }
  return values;
}

// The first entry sets the width for the whole table. A table without entries has width 0, so a
// set with variables but no entries has to be built by hand, as EmptySetIsLeftUnchanged does.
size_t variableCountOf(const Entries& entries) { return entries.empty() ? 0 : entries[0].size(); }

// Every entry unranked and unexamined, standing for cases 100, 101, ...
template <typename Set>
void fillHeader(Set& set, size_t entryCount) {
  // Appends to the three header vectors, so the set must arrive empty to keep them in step with
  // the values. Case numbers from 100 on differ from the positions 0, 1, ... in these small
  // tables, so a position written into caseNo would show.
  for (size_t e = 0; e < entryCount; ++e) {
    set.rank.push_back(0);
    set.flag.push_back(1);
    set.caseNo.push_back(static_cast<int32_t>(100 + e));
  }
}

// The header is sized from the number of entries, not from the values: {{}, {}, {}} gives three
// entries with ranks and flags but a matrix of no variables.
WorkSet makeSet(const Entries& entries) {
  WorkSet set;
  fillHeader(set, entries.size());
  set.values = variableMajor(entries, variableCountOf(entries));
  return set;
}

// Both matrices take their width from values, so they have the same shape. The header counts only
// the entries of values; weighted must have as many, each at least as wide.
WeightedWorkSet makeWeightedSet(const Entries& values, const Entries& weighted) {
  WeightedWorkSet set;
  fillHeader(set, values.size());
  set.values = variableMajor(values, variableCountOf(values));
  set.weighted = variableMajor(weighted, variableCountOf(values));
  return set;
}

// The direction indexes the array directly and must be 0 to 3. Even numbers prefer larger values,
// odd ones smaller, and those below 2 are weak. The names hold only letters because they become
// part of test names.
std::string directionName(int32_t direction) {
  static const char* const names[] = {"LargerWeak", "SmallerWeak", "LargerStrict", "SmallerStrict"};
  return names[direction];
}

// ---- The pair tests ----

struct PairCase {
  // Ends up in the GoogleTest name through the lambda of the instantiation, so it must be unique
  // in its table and hold only letters, digits or underscores.
  std::string name;
  int32_t direction;
  std::vector<float> dominator;  // entry j
  std::vector<float> other;      // entry i
  bool expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failure would show the parameter as raw bytes.
void PrintTo(const PairCase& entry, std::ostream* out) { *out << entry.name; }

class DominatesTable : public testing::TestWithParam<PairCase> {};

// The dominator is stored as entry 0 and the other as entry 1, so a row tests one order only; the
// reverse order needs a row of its own. For {2, 2} over {1, 3} in direction 0, 2 is at least 1 but
// 2 is less than 3, so the result is false.
TEST_P(DominatesTable, DecidesPair) {
  const PairCase& entry = GetParam();
  const WorkSet set = makeSet({entry.dominator, entry.other});
  EXPECT_EQ(dominates(set, 0, 1, Direction{entry.direction}), entry.expected);
}

// The next float after 1, which is 1 + 2^-23. A comparison with a tolerance of that size would
// call the two equal and fail the OneStep rows.
const float justAboveOne = std::nextafter(1.0f, 2.0f);

// Weak and strict part only on equal rows: {1, 2} against itself is true when weak and false when
// strict. The NoVariable rows expect false even when weak, although "worse on no variable" holds
// trivially there, so an empty comparison must not count as dominance.
INSTANTIATE_TEST_SUITE_P(
    Dominance, DominatesTable,
    testing::Values(
        PairCase{"LargerWeakBetterOnOne", 0, {2, 3}, {1, 3}, true},
        PairCase{"LargerWeakEqual", 0, {1, 2}, {1, 2}, true},
        PairCase{"LargerWeakWorseOnLast", 0, {2, 2}, {1, 3}, false},
        PairCase{"LargerWeakWorseOnFirst", 0, {0, 5}, {1, 3}, false},
        PairCase{"LargerWeakSmallerEverywhere", 0, {1, 2}, {2, 3}, false},
        PairCase{"SmallerWeakBetterOnOne", 1, {1, 3}, {2, 3}, true},
        PairCase{"SmallerWeakEqual", 1, {1, 2}, {1, 2}, true},
        PairCase{"SmallerWeakLargerOnOne", 1, {2, 3}, {1, 3}, false},
        PairCase{"SmallerWeakMixed", 1, {0, 5}, {1, 3}, false},
        PairCase{"LargerStrictBetterOnOne", 2, {2, 3}, {1, 3}, true},
        PairCase{"LargerStrictEqual", 2, {1, 2}, {1, 2}, false},
        PairCase{"LargerStrictSmallerOnOne", 2, {1, 3}, {2, 3}, false},
        PairCase{"LargerStrictMixed", 2, {2, 2}, {1, 3}, false},
        PairCase{"SmallerStrictBetterOnOne", 3, {1, 3}, {2, 3}, true},
        PairCase{"SmallerStrictEqual", 3, {1, 2}, {1, 2}, false},
        PairCase{"SmallerStrictLargerOnOne", 3, {2, 3}, {1, 3}, false},
        PairCase{"SmallerStrictMixed", 3, {0, 5}, {1, 3}, false},
        PairCase{"SingleLargerWeakAbove", 0, {5}, {4}, true},
        PairCase{"SingleLargerWeakEqual", 0, {5}, {5}, true},
        PairCase{"SingleSmallerWeakAbove", 1, {5}, {4}, false},
        PairCase{"SingleSmallerWeakEqual", 1, {5}, {5}, true},
        PairCase{"SingleLargerStrictAbove", 2, {5}, {4}, true},
        PairCase{"SingleLargerStrictEqual", 2, {5}, {5}, false},
        PairCase{"SingleSmallerStrictBelow", 3, {4}, {5}, true},
        PairCase{"SingleSmallerStrictEqual", 3, {5}, {5}, false},
        // Exact comparisons: one single-precision step decides, and the two zeros are equal.
        PairCase{"OneStepAboveLargerStrict", 2, {justAboveOne}, {1.0f}, true},
        PairCase{"OneStepBelowLargerWeak", 0, {1.0f}, {justAboveOne}, false},
        PairCase{"OneStepBelowSmallerStrict", 3, {1.0f}, {justAboveOne}, true},
        PairCase{"SignedZerosLargerWeak", 0, {-0.0f}, {0.0f}, true},
        PairCase{"SignedZerosLargerStrict", 2, {-0.0f}, {0.0f}, false},
        PairCase{"NoVariableLargerWeak", 0, {}, {}, false},
        PairCase{"NoVariableSmallerWeak", 1, {}, {}, false},
        PairCase{"NoVariableLargerStrict", 2, {}, {}, false},
        PairCase{"NoVariableSmallerStrict", 3, {}, {}, false}),
    [](const testing::TestParamInfo<PairCase>& info) { return info.param.name; });

// Has no direction because larger is better in both tests. Dominance needs the dominator to be at
// least as large on each value and each weighted value; strict also needs one of them, in either
// matrix, to be larger.
struct TsdPairCase {
  std::string name;
  TsdTest test;
  std::vector<float> dominatorValues, dominatorWeighted;  // entry j
  std::vector<float> otherValues, otherWeighted;          // entry i
  bool expected;
};

void PrintTo(const TsdPairCase& entry, std::ostream* out) { *out << entry.name; }

class DominatesTsdTable : public testing::TestWithParam<TsdPairCase> {};

TEST_P(DominatesTsdTable, DecidesPair) {
  const TsdPairCase& entry = GetParam();
  // The table lists both rows of j before those of i, while the builder wants them grouped by
  // matrix, so the four vectors are regrouped here.
  const WeightedWorkSet set =
      makeWeightedSet({entry.dominatorValues, entry.otherValues}, {entry.dominatorWeighted, entry.otherWeighted});
  EXPECT_EQ(dominatesTsd(set, 0, 1, entry.test), entry.expected);
}

// In StrictLargerOnWeightedOnly the values tie and only the last weighted value, 2 against 1,
// makes j larger, which is enough. In WeakSmallerOnLastWeighted three comparisons favour j and the
// last, 0 against 1, rejects it, so a result of true needs the whole of both matrices.
INSTANTIATE_TEST_SUITE_P(
    Dominance, DominatesTsdTable,
    testing::Values(
        // a = (2, 3) / (1, 1) and b = (1, 1) / (2, 1): b is smaller on values, a on weighted.
        TsdPairCase{"WeakAOverB", TsdTest::weak, {2, 3}, {1, 1}, {1, 1}, {2, 1}, false},
        TsdPairCase{"WeakBOverA", TsdTest::weak, {1, 1}, {2, 1}, {2, 3}, {1, 1}, false},
        TsdPairCase{"StrictAOverB", TsdTest::strict, {2, 3}, {1, 1}, {1, 1}, {2, 1}, false},
        TsdPairCase{"StrictBOverA", TsdTest::strict, {1, 1}, {2, 1}, {2, 3}, {1, 1}, false},
        TsdPairCase{"WeakEqual", TsdTest::weak, {1, 2}, {3, 4}, {1, 2}, {3, 4}, true},
        TsdPairCase{"StrictEqual", TsdTest::strict, {1, 2}, {3, 4}, {1, 2}, {3, 4}, false},
        TsdPairCase{"WeakLargerOnValuesOnly", TsdTest::weak, {2, 1}, {1, 1}, {1, 1}, {1, 1}, true},
        TsdPairCase{"StrictLargerOnValuesOnly", TsdTest::strict, {1, 2}, {1, 1}, {1, 1}, {1, 1}, true},
        TsdPairCase{"StrictLargerOnWeightedOnly", TsdTest::strict, {1, 1}, {1, 2}, {1, 1}, {1, 1}, true},
        TsdPairCase{"WeakSmallerOnLastWeighted", TsdTest::weak, {2, 2}, {2, 0}, {1, 1}, {1, 1}, false},
        TsdPairCase{"StrictSmallerOnLastWeighted", TsdTest::strict, {2, 2}, {2, 0}, {1, 1}, {1, 1}, false},
        TsdPairCase{"WeakSmallerOnLastValue", TsdTest::weak, {2, 0}, {2, 2}, {1, 1}, {1, 1}, false},
        TsdPairCase{"WeakNoVariable", TsdTest::weak, {}, {}, {}, {}, false},
        TsdPairCase{"StrictNoVariable", TsdTest::strict, {}, {}, {}, {}, false}),
    [](const testing::TestParamInfo<TsdPairCase>& info) { return info.param.name; });

// ---- The front assignment ----

struct FrontCase {
  std::string name;
  int32_t direction;
  Entries entries;
  // One rank per entry, in entry order: L when no other entry dominates it, 0 when one does.
  std::vector<int32_t> expectedRanks;
};

void PrintTo(const FrontCase& entry, std::ostream* out) { *out << entry.name; }

// In BothFrontsSmallerWeak, (1, 1) is smaller than (2, 2) on both variables, so (2, 2) stays at 0.
// (0, 5) and (5, 0) each win on one variable and lose on the other against the rest, so they get
// L. With larger values better, (1, 1) is the one left at 0.
std::vector<FrontCase> frontCases() {
  std::vector<FrontCase> cases{
      {"ChainLargerWeak", 0, {{1}, {3}, {2}}, {0, L, 0}},
      {"ChainSmallerWeak", 1, {{1}, {3}, {2}}, {L, 0, 0}},
      {"ChainLargerStrict", 2, {{1}, {3}, {2}}, {0, L, 0}},
      {"ChainSmallerStrict", 3, {{1}, {3}, {2}}, {L, 0, 0}},
      {"DominatedByDominated", 0, {{1, 1}, {2, 2}, {3, 3}}, {0, 0, L}},
      // Equal best entries eliminate each other in the weak modes, and nobody gets the level.
      {"EqualBestLargerWeak", 0, {{3}, {3}, {1}}, {0, 0, 0}},
      {"EqualBestLargerStrict", 2, {{3}, {3}, {1}}, {L, L, 0}},
      {"EqualBestSmallerWeak", 1, {{1}, {3}, {1}}, {0, 0, 0}},
      {"EqualBestSmallerStrict", 3, {{1}, {3}, {1}}, {L, 0, L}},
      {"SingleVariableStrictTiesAtMaximum", 2, {{5}, {2}, {5}, {5}}, {L, 0, L, L}},
      {"SingleVariableWeakTiesAtMaximum", 0, {{5}, {2}, {5}, {5}}, {0, 0, 0, 0}},
      {"SingleVariableWeakUniqueMaximum", 0, {{5}, {2}, {4}}, {L, 0, 0}},
      // (0, 5) and (5, 0) are on the front of the larger and of the smaller values.
      {"BothFrontsLargerWeak", 0, {{0, 5}, {1, 1}, {2, 2}, {5, 0}}, {L, 0, L, L}},
      {"BothFrontsSmallerWeak", 1, {{0, 5}, {1, 1}, {2, 2}, {5, 0}}, {L, L, 0, L}},
      {"BothFrontsLargerStrict", 2, {{0, 5}, {1, 1}, {2, 2}, {5, 0}}, {L, 0, L, L}},
      {"BothFrontsSmallerStrict", 3, {{0, 5}, {1, 1}, {2, 2}, {5, 0}}, {L, L, 0, L}},
  };
  // For these three shapes larger or smaller makes no difference, only weak or strict can. The
  // direction in the name keeps the names distinct across the four rounds.
  for (int32_t direction = 0; direction <= 3; ++direction) {
    const bool weak = direction < 2;
    cases.push_back({"AllEqual" + directionName(direction), direction, {{2, 2}, {2, 2}, {2, 2}},
                     weak ? std::vector<int32_t>{0, 0, 0} : std::vector<int32_t>{L, L, L}});
    // Each entry is better on one variable and worse on the other whichever way values are
    // compared, so both get the level.
    cases.push_back({"Incomparable" + directionName(direction), direction, {{1, 2}, {2, 1}}, {L, L}});
    // Without a variable nothing dominates, so every entry gets the level.
    cases.push_back({"NoVariable" + directionName(direction), direction, {{}, {}, {}}, {L, L, L}});
  }
  return cases;
}

class AssignFrontTable : public testing::TestWithParam<FrontCase> {};

TEST_P(AssignFrontTable, GivesLevelToUndominated) {
  const FrontCase& entry = GetParam();
  WorkSet set = makeSet(entry.entries);
  // Taken before the call because the assignment works in place; case numbers and values must come
  // out as they went in.
  const WorkSet before = set;
  assignFront(L, set, Direction{entry.direction});
  EXPECT_EQ(set.rank, entry.expectedRanks);
  // Flags started at 1 and must all be 0 afterwards, for dominated entries as well as for those
  // given the level.
  EXPECT_EQ(set.flag, std::vector<int32_t>(entry.entries.size(), 0));
  EXPECT_EQ(set.caseNo, before.caseNo);
  EXPECT_EQ(set.values, before.values);
}

// ValuesIn copies the vector it is given, so the temporary returned by frontCases may be passed
// directly.
INSTANTIATE_TEST_SUITE_P(AssignFront, AssignFrontTable, testing::ValuesIn(frontCases()),
                         [](const testing::TestParamInfo<FrontCase>& info) { return info.param.name; });

// With weighted values equal to the values, the third-order test is mode 0 (weak) or 2 (strict).
std::vector<FrontCase> largerBetterFrontCases() {
  std::vector<FrontCase> cases;
  for (const FrontCase& entry : frontCases()) {
    // Directions 1 and 3 are left out because TsdTest has no form that prefers smaller values.
    if (entry.direction == 0 || entry.direction == 2) cases.push_back(entry);
  }
  return cases;
}

class AssignFrontTsdAgreement : public testing::TestWithParam<FrontCase> {};

// With equal matrices the weighted comparisons repeat those on the values, so they can neither
// reject a pair that the values accept nor add a strict difference. The expected ranks of the
// plain table therefore apply unchanged.
TEST_P(AssignFrontTsdAgreement, EqualWeightsActAsLargerModes) {
  const FrontCase& entry = GetParam();
  WeightedWorkSet set = makeWeightedSet(entry.entries, entry.entries);
  // Anything but direction 0 is taken as strict, which is right only while largerBetterFrontCases
  // lets through just 0 and 2.
  assignFrontTsd(L, set, entry.direction == 0 ? TsdTest::weak : TsdTest::strict);
  EXPECT_EQ(set.rank, entry.expectedRanks);
  EXPECT_EQ(set.flag, std::vector<int32_t>(entry.entries.size(), 0));
}

INSTANTIATE_TEST_SUITE_P(AssignFront, AssignFrontTsdAgreement, testing::ValuesIn(largerBetterFrontCases()),
                         [](const testing::TestParamInfo<FrontCase>& info) { return info.param.name; });
// Values and weighted need the same number of entries and variables, since makeWeightedSet takes
// both sizes from values.
struct TsdFrontCase {
  std::string name;
  TsdTest test;
  Entries values;
  Entries weighted;
  std::vector<int32_t> expectedRanks;
};

void PrintTo(const TsdFrontCase& entry, std::ostream* out) { *out << entry.name; }

class AssignFrontTsdTable : public testing::TestWithParam<TsdFrontCase> {};

TEST_P(AssignFrontTsdTable, GivesLevelToUndominated) {
  const TsdFrontCase& entry = GetParam();
  WeightedWorkSet set = makeWeightedSet(entry.values, entry.weighted);
  const WeightedWorkSet before = set;
  assignFrontTsd(L, set, entry.test);
  EXPECT_EQ(set.rank, entry.expectedRanks);
  EXPECT_EQ(set.flag, std::vector<int32_t>(entry.values.size(), 0));
  EXPECT_EQ(set.caseNo, before.caseNo);
  EXPECT_EQ(set.values, before.values);
  EXPECT_EQ(set.weighted, before.weighted);
}

// In TsdWeightedDecidesWeak the values tie and the weighted values are 2 against 1, so entry 1
// dominates entry 0 and the ranks are 0 and L. In TsdLargerValuesSmallerWeighted, entry 0 fails on
// its first weighted value, 1 against 2, and entry 1 fails on its values, 1 against 3, so both get
// the level.
INSTANTIATE_TEST_SUITE_P(
    AssignFront, AssignFrontTsdTable,
    testing::Values(
        TsdFrontCase{"TsdIncomparableWeak", TsdTest::weak, {{2, 3}, {1, 1}}, {{1, 1}, {2, 1}}, {L, L}},
        TsdFrontCase{"TsdIncomparableStrict", TsdTest::strict, {{2, 3}, {1, 1}}, {{1, 1}, {2, 1}}, {L, L}},
        TsdFrontCase{"TsdEqualPairWeak", TsdTest::weak, {{1, 2}, {1, 2}}, {{3, 4}, {3, 4}}, {0, 0}},
        TsdFrontCase{"TsdEqualPairStrict", TsdTest::strict, {{1, 2}, {1, 2}}, {{3, 4}, {3, 4}}, {L, L}},
        TsdFrontCase{"TsdThreeEqualWeak", TsdTest::weak, {{1}, {1}, {1}}, {{2}, {2}, {2}}, {0, 0, 0}},
        TsdFrontCase{"TsdEqualPairOverThirdWeak", TsdTest::weak, {{2, 2}, {2, 2}, {1, 1}},
                     {{2, 2}, {2, 2}, {1, 1}}, {0, 0, 0}},
        TsdFrontCase{"TsdEqualPairOverThirdStrict", TsdTest::strict, {{2, 2}, {2, 2}, {1, 1}},
                     {{2, 2}, {2, 2}, {1, 1}}, {L, L, 0}},
        TsdFrontCase{"TsdAtLeastAsLargeWeak", TsdTest::weak, {{2, 2}, {1, 2}}, {{1, 1}, {1, 1}}, {L, 0}},
        TsdFrontCase{"TsdWeightedDecidesWeak", TsdTest::weak, {{1, 1}, {1, 1}}, {{1, 1}, {2, 2}}, {0, L}},
        TsdFrontCase{"TsdWeightedDecidesStrict", TsdTest::strict, {{1, 1}, {1, 1}}, {{1, 1}, {2, 2}}, {0, L}},
        // Larger on every value but smaller on one weighted value: neither dominates.
        TsdFrontCase{"TsdLargerValuesSmallerWeighted", TsdTest::weak, {{3, 3}, {1, 1}}, {{1, 2}, {2, 1}},
                     {L, L}},
        TsdFrontCase{"TsdNoVariableWeak", TsdTest::weak, {{}, {}, {}}, {{}, {}, {}}, {L, L, L}},
        TsdFrontCase{"TsdNoVariableStrict", TsdTest::strict, {{}, {}, {}}, {{}, {}, {}}, {L, L, L}}),
    [](const testing::TestParamInfo<TsdFrontCase>& info) { return info.param.name; });

TEST(AssignFront, EmptySetIsLeftUnchanged) {
  for (int32_t direction = 0; direction <= 3; ++direction) {
    WorkSet set;
    // Two variables holding no entries, so an assignment that dropped or resized the variables
    // would fail the comparison with ValueMatrix(2).
    set.values.assign(2, {});
    assignFront(L, set, Direction{direction});
    EXPECT_TRUE(set.rank.empty() && set.flag.empty() && set.caseNo.empty()) << directionName(direction);
    EXPECT_EQ(set.values, ValueMatrix(2)) << directionName(direction);
  }
  for (const TsdTest test : {TsdTest::weak, TsdTest::strict}) {
    WeightedWorkSet set;
    set.values.assign(2, {});
    set.weighted.assign(2, {});
    assignFrontTsd(L, set, test);
    EXPECT_TRUE(set.rank.empty() && set.flag.empty() && set.caseNo.empty());
    EXPECT_EQ(set.values, ValueMatrix(2));
    EXPECT_EQ(set.weighted, ValueMatrix(2));
  }
}

// The set's single entry has no values at all: reading one would fail.
TEST(AssignFront, SingleEntryGetsLevelWithoutReadingValues) {
  for (int32_t direction = 0; direction <= 3; ++direction) {
    // The initialisers are rank, flag, case number and values. The header counts one entry while
    // its three variables are empty, a mismatch makeSet cannot produce.
    WorkSet set{{0}, {1}, {7}, ValueMatrix(3)};
    assignFront(L, set, Direction{direction});
    EXPECT_EQ(set.rank, std::vector<int32_t>{L}) << directionName(direction);
    EXPECT_EQ(set.flag, std::vector<int32_t>{0}) << directionName(direction);
    EXPECT_EQ(set.caseNo, std::vector<int32_t>{7}) << directionName(direction);
  }
  for (const TsdTest test : {TsdTest::weak, TsdTest::strict}) {
    WeightedWorkSet set{{0}, {1}, {7}, ValueMatrix(3), ValueMatrix(3)};
    assignFrontTsd(L, set, test);
    EXPECT_EQ(set.rank, std::vector<int32_t>{L});
    EXPECT_EQ(set.flag, std::vector<int32_t>{0});
  }
}

// Entries that arrive with a rank are kept as they are; whether they may dominate depends on
// their rank and flag. Level L, larger values better, weak.
struct CandidateCase {
  std::string name;
  // Rank 0 means not yet ranked, and flag 1 not yet examined. The two are set independently here,
  // so a row can combine them in ways fillHeader never does.
  std::vector<int32_t> ranks, flags;
  std::vector<float> values;  // one variable
  std::vector<int32_t> expectedRanks, expectedFlags;
};

void PrintTo(const CandidateCase& entry, std::ostream* out) { *out << entry.name; }

class CandidateRules : public testing::TestWithParam<CandidateCase> {};

TEST_P(CandidateRules, AssignFront) {
  const CandidateCase& entry = GetParam();
  // The braces make a matrix of one variable that holds one value per entry; parentheses would not
  // build that list of one element. Case numbers play no part in these checks and are all 0.
  WorkSet set{entry.ranks, entry.flags, std::vector<int32_t>(entry.ranks.size(), 0), ValueMatrix{entry.values}};
  assignFront(L, set, Direction{0});
  EXPECT_EQ(set.rank, entry.expectedRanks);
  EXPECT_EQ(set.flag, entry.expectedFlags);
}

TEST_P(CandidateRules, AssignFrontTsd) {
  const CandidateCase& entry = GetParam();
  // Using the values as weighted values too makes the weak test agree with direction 0, so both
  // tests share one table of expectations.
  WeightedWorkSet set{entry.ranks, entry.flags, std::vector<int32_t>(entry.ranks.size(), 0),
                      ValueMatrix{entry.values}, ValueMatrix{entry.values}};
  assignFrontTsd(L, set, TsdTest::weak);
  EXPECT_EQ(set.rank, entry.expectedRanks);
  EXPECT_EQ(set.flag, entry.expectedFlags);
}

// Rank alone decides which entries are examined: those at 0 are, whatever their flag, and others
// keep both rank and flag. Entries at rank 0 or L can dominate; one at another level can only
// while its flag is 1. So 5 at rank 1 with flag 0 leaves 3 undominated, which gets L, but with
// flag 1 it keeps 3 at rank 0. In the last row 9 is out for the same reason, 3 gets L and 1 falls
// to 3.
INSTANTIATE_TEST_SUITE_P(
    AssignFront, CandidateRules,
    testing::Values(
        CandidateCase{"OtherLevelExaminedIsNoCandidate", {1, 0}, {0, 1}, {5, 3}, {1, L}, {0, 0}},
        CandidateCase{"OtherLevelUnexaminedIsCandidate", {1, 0}, {1, 1}, {5, 3}, {1, 0}, {1, 0}},
        CandidateCase{"CurrentLevelIsCandidate", {L, 0}, {0, 1}, {5, 3}, {L, 0}, {0, 0}},
        CandidateCase{"UnrankedExaminedIsCandidate", {0, 0}, {1, 0}, {3, 5}, {0, L}, {0, 0}},
        CandidateCase{"RankedEntryIsNotExamined", {3, 0}, {1, 1}, {1, 3}, {3, L}, {1, 0}},
        CandidateCase{"OthersCompareAmongThemselves", {1, 0, 0}, {0, 1, 1}, {9, 3, 1}, {1, L, 0}, {0, 0, 0}}),
    [](const testing::TestParamInfo<CandidateCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velmor
