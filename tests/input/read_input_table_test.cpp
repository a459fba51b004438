// The input phase: screening the columns, loading the kept ones, and the table summary.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "input/read_input_table.h"
#include "reference/value_matrices.h"
#include "support/scratch_folder.h"
#include "support/thread_processes.h"

namespace velmor {
namespace {

using velmor::testing::ScratchFolder;
using Names = std::vector<std::string>;

// Parentheses matter here: with braces the string would be built from a list of two characters
// instead of 80 hyphens. Both the composed summary and the empty-table check in SummaryBytes use
// this rule line.
const std::string hyphens(80, '-');

// The summary as it must read, byte for byte.
std::string summaryText(int columnCount, int caseCount, const Names& keptNames) {
  // For 3 columns, 4 cases and the kept names P10 and P90 this gives an empty line, "Total 3
  // variables * 4 cases", an empty line, "Found 2 non-constant variables:" and the 80 hyphens. The
  // found count is taken from keptNames, so it cannot disagree with the list below it.
  std::string text = "\nTotal " + std::to_string(columnCount) + " variables * " + std::to_string(caseCount) +
                     " cases\n\nFound " + std::to_string(keptNames.size()) + " non-constant variables:\n" + hyphens +
                     "\n";
  // Each name brings its own trailing space, the last one too, so the line reads "P10 P90 " before
  // its line end. With no kept names the line is still there, but empty.
  for (const std::string& name : keptNames) text += name + " ";
  return text + "\n";
}

// What one call of load saw. The error is that of readInputTable or, if that had none, that of the
// separate screening afterwards, so a test that finds it empty knows that both runs succeeded.
struct Loaded {
  std::string error;
  std::vector<std::string> warnings;
  std::string summary;
  // Filled by load's own call of screenVariables, not taken from readInputTable. It stays as
  // constructed when readInputTable gave an error, because load then skips the extra screening.
  TableScreening screening;
  InputTable table;
  ValueMatrix valueMatrix;     // the loaded rows as [variable][case]
  ValueMatrix weightedMatrix;  // the room for the weighted values, likewise
};

// Worker counts the passes are tried with: one, and more than the parts of a small file hold lines.
constexpr unsigned workerCounts[] = {1, 2, 5};

// What the input phase gives over processes: process 0's console, error and warnings, and the
// rows of every process one after the other.
struct LoadedOverProcesses {
  std::string error;
  std::vector<std::string> warnings;
  std::string summary;
  // Taking the type from CaseRows lets a process's rows be moved in without a copy and compared
  // directly with the rows of a single-process load.
  decltype(CaseRows::data) rows;
  int32_t caseCount = 0;
  // Indexed by rank, as valuesBefore is. For each rank, first case times row stride must equal the
  // values before it. With a stride of 8 and parts of 2, 1 and 1 cases, the first cases would be
  // 0, 2 and 3 and the values before 0, 16 and 24.
  std::vector<size_t> firstCases;  // each process's
  std::vector<size_t> valuesBefore;  // the rows' values of the processes before each
};

// The input phase over processCount processes, played by threads, each reading its own part.
LoadedOverProcesses loadOverProcesses(const std::string& path, const RunSettings& settings, unsigned threadCount,
                                      int processCount, ByteDigest* digest = nullptr) {
  // One slot per process, sized before the threads start. Each thread writes only the slot of its
  // own rank, here and in firstCases, so no lock is needed. The vectors must not grow while the
  // processes run.
  std::vector<LoadedOverProcesses> loaded(static_cast<size_t>(processCount));
  std::vector<size_t> firstCases(loaded.size());
  testing::runOnThreadProcesses(processCount, [&](const ProcessGroup& group) {
    LoadedOverProcesses& own = loaded[static_cast<size_t>(group.rank)];
    InputTable table;
    std::ostringstream out;
    // Only rank 0 passes the digest on; the other ranks pass null, and so does rank 0 when the
    // caller gave none. The digest object is therefore handed to one thread only.
    if (MaybeError error = readInputTable(path, settings, out, table, own.warnings, threadCount,
                                          group.rank == 0 ? digest : nullptr, &group)) {
      own.error = error->message;
    }
    own.summary = out.str();
    // The table is local to this process's run, so its rows are moved out before it goes. The case
    // count and first case are plain numbers and are copied.
    own.rows = std::move(table.rows.data);
    own.caseCount = table.caseCount;
    firstCases[static_cast<size_t>(group.rank)] = table.firstCase;
  });
  // Rank 0's slot becomes the result and gives it the error, warnings and summary. The slot is
  // moved from here, which is why the loop below starts at rank 1.
  LoadedOverProcesses all = std::move(loaded[0]);
  all.firstCases = firstCases;
  all.valuesBefore.push_back(0);
  for (size_t rank = 1; rank < loaded.size(); ++rank) {
    // This must come before the rows of this rank are appended: the size at this moment is the
    // number of values held by the lower ranks. It is also pushed when there was an error, so the
    // list keeps one entry per rank.
    all.valuesBefore.push_back(all.rows.size());
    EXPECT_TRUE(loaded[rank].summary.empty());
    // After an error in process 0 the other ranks' errors, case counts and rows are not compared
    // or joined; only their empty summaries have been checked. The joined rows then mean nothing,
    // and load does not look at them.
    if (!all.error.empty()) continue;
    // Only process 0 gives what the parts found; its strict error reaches the others after the input.
    EXPECT_EQ(loaded[rank].error, "");
    // The case count is that of the whole table in every process, although each holds only the
    // rows of its own part. Appending the parts by rank puts the rows back in file order.
    EXPECT_EQ(loaded[rank].caseCount, all.caseCount);
    all.rows.insert(all.rows.end(), loaded[rank].rows.begin(), loaded[rank].rows.end());
  }
  return all;
}

// Runs the input phase on the file, and the first pass once more on its own to see its working
// data; and the input phase over processes, which must give what it gives alone.
Loaded load(const std::string& path, int32_t inputLayout, int32_t order = 2, unsigned threadCount = 2,
            bool strictInput = false) {
  // Layout, order and strictness are the settings a test can choose; the others keep their
  // defaults. The same settings object serves the run alone and the runs over processes, so a
  // difference between them comes from the number of processes.
  RunSettings settings;
  settings.inputLayout.number = inputLayout;
  settings.order.number = order;
  settings.strictInput = strictInput;
  Loaded loaded;
  std::ostringstream out;
  if (MaybeError error = readInputTable(path, settings, out, loaded.table, loaded.warnings, threadCount)) {
    loaded.error = error->message;
  }
  loaded.summary = out.str();
  // The matrices are made from the rows so that tests can state what they expect per variable. The
  // conversion also runs after an error, when the tests look at the error, warnings and summary
  // and not at the matrices.
  toValueMatrices(loaded.table.rows, loaded.valueMatrix, loaded.weightedMatrix);
  // Seven processes are more than the data rows of the small tables, so some ranks have no case at
  // all. Joining the parts and their first cases must still work out then.
  for (const int processCount : {2, 3, 7}) {
    SCOPED_TRACE(std::to_string(processCount) + " processes");
    const LoadedOverProcesses over = loadOverProcesses(path, settings, threadCount, processCount);
    // This function returns a value, so it can use only the EXPECT checks: googletest's ASSERT
    // macros return without a value and compile only in void functions. A mismatch here is
    // recorded and the load goes on.
    EXPECT_EQ(over.error, loaded.error);
    EXPECT_EQ(over.warnings, loaded.warnings);
    EXPECT_EQ(over.summary, loaded.summary);
    if (loaded.error.empty()) {
      EXPECT_EQ(over.caseCount, loaded.table.caseCount);
      EXPECT_EQ(over.rows, loaded.table.rows.data);
      for (size_t rank = 0; rank < over.firstCases.size(); ++rank) {
        // Shows that the parts follow one another without gap or overlap: the first case of a
        // rank, counted in rows, must lie where the values of the lower ranks end.
        EXPECT_EQ(over.firstCases[rank] * loaded.table.rows.stride, over.valuesBefore[rank]);
      }
    }
  }
  // The screening runs once more by itself because readInputTable does not hand out its flags and
  // reference values. Under strict checks an input with a finding has already failed above, so
  // this part is skipped for it.
  if (loaded.error.empty()) {
    if (MaybeError error = screenVariables(path, settings.inputLayout, loaded.screening, threadCount)) {
      loaded.error = error->message;
    }
  }
  return loaded;
}

// One table and what loading it must give, in any split over workers and processes.
struct TableCase {
  const char* name;
  int32_t inputLayout;
  std::string bytes;
  Names variableNames;  // every column
  // Data rows only: comments and blank lines do not count. Under layout 1 the first line is a case
  // as well, so "3.5,4,5" followed by "3.5,6,5" makes 2 cases, while the same two lines under a
  // header layout would make 1.
  int caseCount;
  // In file order. Layout 1 has no header, so column 0 goes by its first value as written and the
  // later ones by their index: the table starting "3.5,4,5" has the names "3.5", "1" and "2".
  Names keptNames;
  // One inner list per kept column, with a value for each case. Where a row was too short for the
  // column the value is 0: the rows "1 2 3", "1 2" and "1 2 4" keep only column c, as {3, 0, 4}.
  ValueMatrix valueMatrix;
};

TEST(ReadInputTable, Tables) {
  const std::string longName(300, 'L');
  // In "comment rules" the lines starting with #, // or a space are skipped, as is the blank one.
  // Three rows remain: "1 2", then "1 3" behind a leading tab, then "/x 2", which counts as data
  // because one slash starts no comment. The text /x reads as 0, so h1 is {1, 1, 0} and h2 is {2,
  // 3, 2}.
  const TableCase cases[] = {
      {"layout 0, the middle column constant", 0, "P10\tP50\tP90\n1\t5\t9\n2\t5\t9.5\n3\t5\t10\n4\t5\t11\n",
       {"P10", "P50", "P90"}, 4, {"P10", "P90"}, {{1, 2, 3, 4}, {9, 9.5f, 10, 11}}},
      {"layout 1 names and values from the first line", 1, "3.5,4,5\n3.5,6,5\n", {"3.5", "1", "2"}, 2, {"1"},
       {{4, 6}}},
      {"layout 1 lists a kept column 0 under its first value", 1, "3.5,4,5\n1,4,6\n", {"3.5", "1", "2"}, 2,
       {"3.5", "2"}, {{3.5f, 1}, {5, 6}}},
      {"layout 2, runs of spaces and a tab inside a token", 2, "a b  c\n1 2 3\n1\t9  5 3\n", {"a", "b", "c"}, 2,
       {"b"}, {{2, 5}}},
      {"comment rules", 0, "# c\n h\t1\n//x\nh1\th2\n1\t2\n 9\t9\n#9\n//9\n\t1\t3\n/x\t2\n\n", {"h1", "h2"}, 3,
       {"h1", "h2"}, {{1, 1, 0}, {2, 3, 2}}},
      {"CR LF line ends", 0, "h1\th2\r\n1\t2\r\n\r\n# c\r\n3\t2\r\n", {"h1", "h2"}, 2, {"h1"}, {{1, 3}}},
      {"last line without line end", 0, "h1\th2\n1\t2\n3\t2", {"h1", "h2"}, 2, {"h1"}, {{1, 3}}},
      {"last line ending in CR", 2, "h1 h2\r\n1 2\r\n3 2\r", {"h1", "h2"}, 2, {"h1"}, {{1, 3}}},
      {"a short later row does not make its missing column vary", 0, "a\tb\tc\n1\t2\t3\n1\t2\n2\t5\t3\t99\n",
       {"a", "b", "c"}, 3, {"a", "b"}, {{1, 1, 2}, {2, 2, 5}}},
      {"a kept column holds 0 for a short row", 0, "a\tb\tc\n1\t2\t3\n1\t2\n1\t2\t4\n", {"a", "b", "c"}, 3, {"c"},
       {{3, 0, 4}}},
      {"tokens beyond the header are ignored", 0, "a\tb\n1\t2\t3\n1\t3\t1e39\n", {"a", "b"}, 2, {"b"}, {{2, 3}}},
      {"a first data row shorter than the header compares with 0", 0, "a\tb\tc\n1\n1\t0\t5\n2\n",
       {"a", "b", "c"}, 3, {"a", "c"}, {{1, 1, 2}, {0, 5, 0}}},
      {"one data row keeps no column", 0, "a\tb\n1\t2\n", {"a", "b"}, 1, {}, {}},
      {"1 and 1.00000001 are the same value", 0, "a\tb\n1\t1\n1.00000001\t2\n1\t3\n", {"a", "b"}, 3, {"b"},
       {{1, 2, 3}}},
      {"a column equal in every row but one is kept", 0, "a\tb\n7\t0\n7\t0\n7.5\t0\n7\t0\n", {"a", "b"}, 4, {"a"},
       {{7, 7, 7.5f, 7}}},
      {"an ascending case number is kept", 0, "id\tv\n0\t1\n1\t1\n2\t1\n", {"id", "v"}, 3, {"id"}, {{0, 1, 2}}},
      {"malformed values give their leading number or 0", 0, "a\tb\n12abc\t1\nabc\t1\n-.5\t1\n", {"a", "b"}, 3,
       {"a"}, {{12, 0, -0.5f}}},
      {"only a header", 0, "P10\tP50\tP90\n", {"P10", "P50", "P90"}, 0, {}, {}},
      {"only a header in layout 2 with comments", 2, "# x\nP10 P50\n\n// y\n", {"P10", "P50"}, 0, {}, {}},
      {"only comments and blank lines", 0, "# a\n\n// b\n c\t1\n", {}, 0, {}, {}},
      {"empty file", 1, "", {}, 0, {}, {}},
      {"a header of separators only gives no column", 0, "\t\t\n1\t2\n3\t4\n", {}, 2, {}, {}},
      {"a data row of separators only is a case without tokens", 0, "a\tb\n1\t2\n\t\t\n1\t3\n", {"a", "b"}, 3,
       {"b"}, {{2, 0, 3}}},
      {"a long header name is kept whole", 0, "x\t" + longName + "\n1\t1\n1\t2\n", {"x", longName}, 2, {longName},
       {{1, 2}}},
      {"a first layout-1 line with one value", 1, "5\n6\n", {"5"}, 2, {"5"}, {{5, 6}}},
  };
  ScratchFolder folder;
  for (const TableCase& c : cases) {
    for (const unsigned workers : workerCounts) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(workers) + " workers");
      const Loaded loaded = load(folder.write("table.txt", c.bytes), c.inputLayout, 2, workers);
      ASSERT_EQ(loaded.error, "");
      const int columnCount = static_cast<int>(c.variableNames.size());
      EXPECT_EQ(loaded.summary, summaryText(columnCount, c.caseCount, c.keptNames));
      EXPECT_EQ(loaded.table.variableNames, c.variableNames);
      EXPECT_EQ(loaded.table.caseCount, c.caseCount);
      EXPECT_EQ(loaded.table.variableCount, static_cast<int32_t>(c.keptNames.size()));
      EXPECT_EQ(loaded.valueMatrix, c.valueMatrix);
      // These loads use order 2, the default of load, so there must be no room for weighted
      // values.
      EXPECT_TRUE(loaded.weightedMatrix.empty());
      EXPECT_FALSE(loaded.table.rows.weighted);
      EXPECT_EQ(loaded.screening.columnCount, columnCount);
      // Flags and reference values have one entry for each column of the table, dropped ones
      // included, so they are indexed by column and not by kept variable.
      EXPECT_EQ(loaded.screening.keepFlags.size(), c.variableNames.size());
      EXPECT_EQ(loaded.screening.referenceValues.size(), c.variableNames.size());
    }
  }
}

TEST(ReadInputTable, CrLfLoadsLikeLf) {
  // Puts a comment, a blank line, a doubled separator, a short row, a leading tab and a missing
  // last line end into one text, so that each meets a CR in the other version.
  const std::string lf = "# note\nP1\tP2\tP3\n1.5\t\t2\t7\n\n2\t2\t7\n// x\n3\t4\n\t5\t6\t7";
  std::string crlf;
  // Both arms must be of one type, hence the string of a single character. Only the line ends
  // change; the last row stays without one in both files.
  for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ScratchFolder folder;
  for (const int32_t layout : {0, 1, 2}) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    const Loaded fromLf = load(folder.write("lf.txt", lf), layout);
    const Loaded fromCrLf = load(folder.write("crlf.txt", crlf), layout);
    EXPECT_EQ(fromCrLf.error, fromLf.error);
    EXPECT_EQ(fromCrLf.summary, fromLf.summary);
    EXPECT_EQ(fromCrLf.valueMatrix, fromLf.valueMatrix);
    EXPECT_EQ(fromCrLf.table.variableNames, fromLf.table.variableNames);
  }
  // The comparisons above would also hold if both files were read wrongly in the same way, so the
  // values are pinned once. P3 is 7 wherever it is present and missing in the row "3 4", so it is
  // dropped and two columns remain.
  EXPECT_EQ(load(folder.write("lf.txt", lf), 0).valueMatrix, (ValueMatrix{{1.5f, 2, 3, 5}, {2, 2, 4, 6}}));
}

TEST(ReadInputTable, FirstPassWorkingData) {
  ScratchFolder folder;
  const struct {
    const char* name;
    int32_t inputLayout;
    std::string bytes;
    // The first data row's values, with 0 for the missing ones; later rows are compared with
    // these. In the second case row "9" gives {9, 0, 0}. The next row, "9 0 1", then matches in a
    // and b and differs in c, so only c is flagged.
    std::vector<float> referenceValues;
    std::vector<int32_t> keepFlags;
  } cases[] = {
      {"reference values are case 0's", 0, "a\tb\tc\n1.5\t-2\t3\n1.5\t-2\t4\n", {1.5f, -2, 3}, {0, 0, 1}},
      {"missing reference values are 0", 0, "a\tb\tc\n9\n9\t0\t1\n", {9, 0, 0}, {0, 0, 1}},
      {"layout 1 takes line 0 as case 0", 1, "3.5,4,5\n3.5,4,6\n", {3.5f, 4, 5}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TableScreening screening;
    ASSERT_FALSE(screenVariables(folder.write("table.txt", c.bytes), InputLayout{c.inputLayout}, screening, 2));
    EXPECT_EQ(screening.referenceValues, c.referenceValues);
    EXPECT_EQ(screening.keepFlags, c.keepFlags);
  }
}

// Column b is 2 in all three rows and is dropped, so each row holds two values under every order.
// Only order 4 adds two more places for the weighted ones.
TEST(ReadInputTable, WeightedMatrixOnlyForOrder4) {
  ScratchFolder folder;
  const std::string path = folder.write("table.txt", "a\tb\tc\n1\t2\t3\n4\t2\t6\n7\t2\t9\n");
  for (const int32_t order : {1, 2, 3, 4}) {
    SCOPED_TRACE("order " + std::to_string(order));
    const Loaded loaded = load(path, 0, order);
    ASSERT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.valueMatrix, (ValueMatrix{{1, 4, 7}, {3, 6, 9}}));
    if (order == 4) {
      // The weighted matrix has the shape of the value matrix, two variables by three cases, and
      // is all zeros after loading.
      EXPECT_EQ(loaded.weightedMatrix, (ValueMatrix{{0, 0, 0}, {0, 0, 0}}));
    } else {
      EXPECT_TRUE(loaded.weightedMatrix.empty());
    }
    // Case-major rows: the values, the room for the weighted values, then zeros to the stride.
    const CaseRows& rows = loaded.table.rows;
    EXPECT_EQ(rows.caseCount, 3u);
    EXPECT_EQ(rows.variableCount, 2u);
    EXPECT_EQ(rows.weighted, order == 4);
    EXPECT_EQ(rows.stride % rowAlignment, 0u);
    // The least a row can hold: two values, or two values and two weighted ones. The stride may be
    // larger, because it is rounded to a multiple of rowAlignment.
    EXPECT_GE(rows.stride, order == 4 ? 4u : 2u);
    // Stops the test if the size is wrong, since the loop below would otherwise read past the end
    // of the data.
    ASSERT_EQ(rows.data.size(), 3 * rows.stride);
    for (size_t c = 0; c < 3; ++c) {
      // Starts at place 2, just behind the values. Under order 4 this covers the weighted room as
      // well as the padding, and both must be 0.
      for (size_t k = 2; k < rows.stride; ++k) EXPECT_EQ(rows.row(c)[k], 0.0f) << "case " << c << ", place " << k;
    }
  }
}

// The screening is filled by hand and the expected text is written out, without summaryText. The
// other tests build their expectation with that helper, so this one anchors the format itself.
TEST(ReadInputTable, SummaryBytes) {
  TableScreening screening;
  screening.variableNames = {"P10", "P50", "P90"};
  screening.keepFlags = {1, 0, 1};
  screening.columnCount = 3;
  screening.caseCount = 4;
  screening.variableCount = 2;
  std::ostringstream out;
  printTableSummary(out, screening);
  EXPECT_EQ(out.str(),
            "\n"
            "Total 3 variables * 4 cases\n"
            "\n"
            "Found 2 non-constant variables:\n"
            "--------------------------------------------------------------------------------\n"
            "P10 P90 \n");

  TableScreening none;
  none.variableNames = {"a"};
  none.keepFlags = {0};
  none.columnCount = 1;
  none.caseCount = 1;
  std::ostringstream empty;
  printTableSummary(empty, none);
  // With no name to list, the line end of the rule is followed directly by that of the empty name
  // line.
  EXPECT_EQ(empty.str(), "\nTotal 1 variables * 1 cases\n\nFound 0 non-constant variables:\n" + hyphens + "\n\n");
}

TEST(ReadInputTable, NinetyNineColumnsThousandRows) {
  std::ostringstream table;
  for (int column = 0; column < 99; ++column) table << (column > 0 ? "\t" : "") << "P" << column;
  table << "\n";
  for (int row = 0; row < 1000; ++row) {
    for (int column = 0; column < 99; ++column) {
      // Columns 10 and 50 are constant; the others vary with the row.
      const double value = column == 10 || column == 50 ? 2.5 : row * 0.5 + column;
      table << (column > 0 ? "\t" : "") << value;
    }
    table << "\n";
  }
  ScratchFolder folder;
  const Loaded loaded = load(folder.write("table.txt", table.str()), 0);
  ASSERT_EQ(loaded.error, "");
  const std::string head = "\nTotal 99 variables * 1000 cases\n\nFound 97 non-constant variables:\n";
  // Only the counts are compared, not the 97 names: 99 columns less the constant ones, 10 and 50.
  EXPECT_EQ(loaded.summary.substr(0, head.size()), head);
  ASSERT_EQ(loaded.valueMatrix.size(), 97u);
  EXPECT_EQ(loaded.valueMatrix[10].size(), 1000u);
  // Dropping column 10 moves the later ones up, so index 10 holds column 11: 999 * 0.5 + 11 =
  // 510.5. Such halves are exact in a float and short enough for the stream's six digits, so exact
  // comparison is right.
  EXPECT_EQ(loaded.valueMatrix[10][999], 999 * 0.5f + 11);  // row 10 is column 11
  // Past both dropped columns the shift is two, so index 96 is column 98, and its case 3 is 1.5 +
  // 98 = 99.5.
  EXPECT_EQ(loaded.valueMatrix[96][3], 1.5f + 98);
}

struct ErrorCase {
  const char* name;
  int32_t inputLayout;
  std::string bytes;
  std::string message;  // after "Value out of range in <path>, "
};

TEST(ReadInputTable, ValueOutOfRange) {
  const ErrorCase cases[] = {
      {"in the first data row", 0, "a\tb\n1\t1e39\n2\t3\n", "line 2, column 2: 1e39"},
      {"comment and blank lines are counted", 0, "# c\n\nh1\th2\n 1\t2\n1\t2\n//\n1\t-1e39\n",
       "line 7, column 2: -1e39"},
      {"the token is shown as written", 0, "a\tb\n1\t2\n3\t4\n5\t1e400xyz\n", "line 4, column 2: 1e400xyz"},
      {"the column counts tokens, not separators", 0, "a\tb\tc\n1\t2\t3\n\t\t4\t\t\t3.5e38\n",
       "line 3, column 2: 3.5e38"},
      {"a CR ending the line is not part of the token", 0, "a\tb\r\n1\t2\r\n1\t9e99\r\n",
       "line 3, column 2: 9e99"},
      {"in a column already known to vary", 0, "a\tb\n1\t1\n2\t2\n3\t-1e40\n", "line 4, column 2: -1e40"},
      {"in a constant column", 0, "a\tb\n1\t1\n2\t1\n3\t1e39\n", "line 4, column 2: 1e39"},
      {"in layout 1 line 0", 1, "# x\n1e39,2\n1,2\n", "line 2, column 1: 1e39"},
      {"in layout 2", 2, "a b\n1 2\n1   1e39\n", "line 3, column 2: 1e39"},
  };
  ScratchFolder folder;
  for (const ErrorCase& c : cases) {
    for (const unsigned workers : workerCounts) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(workers) + " workers");
      const std::string path = folder.write("table.txt", c.bytes);
      const Loaded loaded = load(path, c.inputLayout, 2, workers);
      EXPECT_EQ(loaded.error, "Value out of range in " + path + ", " + c.message);
      // The error has to come before anything is printed, so no part of the summary may appear.
      EXPECT_EQ(loaded.summary, "");
    }
  }
}

// Of two values out of range in a long table, the one earlier in the file is reported, whether
// it lies in a column that varies or in one that is constant elsewhere, and however the rows are
// split over the workers.
TEST(ReadInputTable, ValueOutOfRangeEarliestInFile) {
  const auto table = [](int variesLine, int constantLine) {
    std::string text = "varies\tconstant\n";
    for (int line = 2; line <= 400; ++line) {
      text += line == variesLine ? "-1e39" : std::to_string(line);
      text += line == constantLine ? "\t1e40\n" : "\t7\n";
    }
    return text;
  };
  const struct {
    const char* name;
    int variesLine;
    int constantLine;
    std::string message;
  } cases[] = {
      {"the varying column first", 30, 350, "line 30, column 1: -1e39"},
      {"the constant column first", 350, 30, "line 30, column 2: 1e40"},
      {"both on one line", 200, 200, "line 200, column 1: -1e39"},
      {"only in the last row", 0, 400, "line 400, column 2: 1e40"},
  };
  ScratchFolder folder;
  for (const auto& c : cases) {
    for (const unsigned workers : workerCounts) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(workers) + " workers");
      const std::string path = folder.write("table.txt", table(c.variesLine, c.constantLine));
      EXPECT_EQ(load(path, 0, 2, workers).error, "Value out of range in " + path + ", " + c.message);
    }
  }
}

// Forty columns, the first floored to 0 and the last two capped at 15 in every row unless a row
// says otherwise: whole rows, rows with extra tokens, short rows and rows with runs of separators
// at either end all screen as the column rules say.
TEST(ReadInputTable, CappedLastColumns) {
  const auto table = [](const std::vector<std::string>& specialRows) {
    std::string text;
    for (int column = 0; column < 40; ++column) text += (column > 0 ? "\t" : "") + ("c" + std::to_string(column));
    text += "\n";
    for (int row = 0; row < 300; ++row) {
      if (row % 100 == 50 && static_cast<size_t>(row / 100) < specialRows.size()) {
        text += specialRows[static_cast<size_t>(row / 100)] + "\n";
        continue;
      }
      text += "0";
      for (int column = 1; column < 38; ++column) text += "\t" + std::to_string(row + column);
      text += "\t15\t15\n";
    }
    return text;
  };
  // Row 50 (line 52) of the table: 40 tokens unless said otherwise.
  const std::string middle = [] {
    // The values for columns 1 to 37, each with its tab in front, so that "0" + middle is a row of
    // 38 tokens. They equal those of row 0; these columns still vary through the other rows.
    std::string text;
    for (int column = 1; column < 38; ++column) text += "\t" + std::to_string(column);
    return text;
  }();
  // The three lists differ only in the last two columns: neither kept, c38 kept, or c39 kept.
  // Column c0 is 0 in every row and appears in none of them.
  Names allButFirstAndLastTwo;
  for (int column = 1; column < 38; ++column) allButFirstAndLastTwo.push_back("c" + std::to_string(column));
  Names allButFirstAndLast = allButFirstAndLastTwo;
  allButFirstAndLast.push_back("c38");
  Names allButFirstAndC38 = allButFirstAndLastTwo;
  allButFirstAndC38.push_back("c39");
  const struct {
    const char* name;
    std::vector<std::string> specialRows;
    Names keptNames;
    std::string error;
  } cases[] = {
      {"capped in every row", {}, allButFirstAndLastTwo, ""},
      {"one row below the cap", {"0" + middle + "\t15\t14.5"}, allButFirstAndC38, ""},
      {"one row with an extra token", {"0" + middle + "\t15\t15\t7"}, allButFirstAndLastTwo, ""},
      {"one short row", {"0" + middle + "\t14"}, allButFirstAndLast, ""},
      {"runs of separators at both ends", {"\t\t0" + middle + "\t15\t15\t\t"}, allButFirstAndLastTwo, ""},
      {"a value out of range in the last column", {"0" + middle + "\t15\t1e39", "0" + middle + "\t-1e39\t15"}, {},
       "line 52, column 40: 1e39"},
      {"a value out of range in the first column", {"0" + middle + "\t15\t15", "1e39" + middle + "\t15\t15"}, {},
       "line 152, column 1: 1e39"},
  };
  ScratchFolder folder;
  for (const auto& c : cases) {
    for (const unsigned workers : workerCounts) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(workers) + " workers");
      const std::string path = folder.write("table.txt", table(c.specialRows));
      const Loaded loaded = load(path, 0, 2, workers);
      if (!c.error.empty()) {
        EXPECT_EQ(loaded.error, "Value out of range in " + path + ", " + c.error);
        continue;
      }
      ASSERT_EQ(loaded.error, "");
      EXPECT_EQ(loaded.summary, summaryText(40, 300, c.keptNames));
    }
  }
}

// A table longer than one of the reader's blocks (16 MiB), read on while the last block is screened
// and loaded: the same counts, values and errors as any other table.
TEST(ReadInputTable, TablesOfMoreThanOneBlock) {
  constexpr int rowCount = 400000;
  const auto table = [](int outOfRangeRow) {
    std::string text = "# a table of two blocks\nfloor\ta\tb\tc\td\te\tcap\n";
    // Long rows take up to 47 bytes, so 48 for each of the 400000 rows is enough room to build the
    // text without moving it again and again.
    text.reserve(size_t{rowCount} * 48);
    for (int row = 0; row < rowCount; ++row) {
      const std::string value = std::to_string(row);
      text += "0\t" + value + ".5\t" + value + "\t1" + value + "\t2" + value + "\t3" + value + "\t";
      text += row == outOfRangeRow ? "1e39\n" : "15\n";
    }
    return text;
  };
  ScratchFolder folder;
  // No row has the number -1, so this table has only values in range.
  const std::string path = folder.write("table.txt", table(-1));
  // 1 << 24 is 16 MiB, the block size. If the rows were made shorter the table could fit into one
  // block and the test would no longer reach the crossing, so it stops here instead.
  ASSERT_GT(std::filesystem::file_size(path), size_t{1} << 24);
  const std::string outOfRangePath = folder.write("out_of_range.txt", table(rowCount - 2));
  for (const unsigned workers : {1u, 3u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    const Loaded loaded = load(path, 0, 2, workers);
    ASSERT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.summary, summaryText(7, rowCount, {"a", "b", "c", "d", "e"}));
    ASSERT_EQ(loaded.valueMatrix.size(), 5u);
    // The last row is 399999 and column a adds a half: 399999.5. The first column is constantly 0
    // and dropped, so index 0 is a.
    EXPECT_EQ(loaded.valueMatrix[0][rowCount - 1], rowCount - 0.5f);
    // Column e writes a 3 in front of the row number, so 399999 becomes 3399999. It is below 2 to
    // the 24th and therefore exact in a float.
    EXPECT_EQ(loaded.valueMatrix[4][rowCount - 1], 3000000.0f + rowCount - 1);
    // Row 399998 lies behind a comment and a header line, so row r is on line r + 3, here 400001.
    // The value is in the second block, so the line count must carry over from the first.
    EXPECT_EQ(load(outOfRangePath, 0, 2, workers).error, "Value out of range in " + outOfRangePath + ", line " +
                                                             std::to_string(rowCount + 1) + ", column 7: 1e39");
  }
}

// The search goes on behind the inserted path, so a path that itself held the placeholder would
// not be replaced again. The 6 is the length of "{path}". A text without it, such as an empty
// error, comes back unchanged.
std::string withPath(std::string text, const std::string& path) {
  for (size_t at = text.find("{path}"); at != std::string::npos; at = text.find("{path}", at + path.size())) {
    text.replace(at, 6, path);
  }
  return text;
}

struct FindingsCase {
  const char* name;
  int32_t inputLayout;
  std::string bytes;
  std::vector<std::string> warnings;  // {path} stands for the file
  std::string error;                  // with strict input checks: the first warning as an error
};

TEST(ReadInputTable, DoubtfulInput) {
  const FindingsCase cases[] = {
      {"a clean table", 0, "a\tb\n1\t2\n3\t 1 \n", {}, ""},
      {"values that are not numbers, in a dropped and in a kept column, each counted once", 0,
       "a\tb\tc\n1\tNA\t5\n2\tNA\tx\n3\tNA\t7\n",
       {"Warning: value not a number in {path}, line 2, column 2: NA (read as 0; 4 such values in the file)"},
       "Value not a number in {path}, line 2, column 2: NA"},
      {"text after a number", 0, "a\tb\n12abc\t1\n3\t1\n",
       {"Warning: value not a number in {path}, line 2, column 1: 12abc (read as 12; 1 such value in the file)",
        "Warning: only one variable varies in {path} (the levels are the order of its values)"},
       "Value not a number in {path}, line 2, column 1: 12abc"},
      {"a kept column's values that the first pass parsed too are counted once", 0, "a\tb\nNA\t1\n5\t1\n-\t1\n",
       {"Warning: value not a number in {path}, line 2, column 1: NA (read as 0; 2 such values in the file)",
        "Warning: only one variable varies in {path} (the levels are the order of its values)"},
       "Value not a number in {path}, line 2, column 1: NA"},
      {"a dropped column's earlier value comes first", 0, "a\tb\n1\tz\n2,5\tz\n",
       {"Warning: value not a number in {path}, line 2, column 2: z (read as 0; 3 such values in the file)",
        "Warning: only one variable varies in {path} (the levels are the order of its values)"},
       "Value not a number in {path}, line 2, column 2: z"},
      {"a comma-separated table read as tab-separated", 0, "A,B,C\n1,5,3\n2,6,4\n",
       {"Warning: value not a number in {path}, line 2, column 1: 1,5,3 (read as 1; layout 0 separates values by "
        "tabs, not commas: see --layout; 2 such values in the file)",
        "Warning: table {path} is one column under layout 0, but its first row splits at commas into 3 numbers "
        "(ranked by that one column; layout 1 separates values by commas)",
        "Hint: --layout 1 reads it (it takes no header line: the first line is a case)",
        "Warning: only one variable varies in {path} (the levels are the order of its values)"},
       "Value not a number in {path}, line 2, column 1: 1,5,3 (layout 0 separates values by tabs, not commas: see "
       "--layout)"},
      {"a space-separated table read as tab-separated", 0, "A B\n1 5\n2 6\n",
       {"Warning: value not a number in {path}, line 2, column 1: 1 5 (read as 1; layout 0 separates values by "
        "tabs, not spaces: see --layout; 2 such values in the file)",
        "Warning: table {path} is one column under layout 0, but its first row splits at spaces into 2 numbers "
        "(ranked by that one column; layout 2 separates values by spaces)",
        "Hint: --layout 2 reads it (after a header line)",
        "Warning: only one variable varies in {path} (the levels are the order of its values)"},
       "Value not a number in {path}, line 2, column 1: 1 5 (layout 0 separates values by tabs, not spaces: see "
       "--layout)"},
      {"a tab inside a token of layout 2", 2, "a b\n1\t2 3\n4 5\n",
       {"Warning: value not a number in {path}, line 2, column 1: 1\t2 (read as 1; layout 2 separates values by "
        "spaces, not tabs: see --layout; 1 such value in the file)"},
       "Value not a number in {path}, line 2, column 1: 1\t2 (layout 2 separates values by spaces, not tabs: see "
       "--layout)"},
      {"another separator gives no hint", 1, "1;2,3\n4;5,6\n",
       {"Warning: value not a number in {path}, line 1, column 1: 1;2 (read as 1; 2 such values in the file)"},
       "Value not a number in {path}, line 1, column 1: 1;2"},
      {"short and long rows", 0, "a\tb\tc\n1\t2\t3\n1\t2\n2\t5\t3\t99\n",
       {"Warning: row length differs from the header in {path}, line 3: 2 values instead of 3 (missing values read "
        "as 0; 2 such rows in the file)"},
       "Row length differs from the header in {path}, line 3: 2 values instead of 3"},
      {"a long row first", 0, "a\tb\n1\t2\t3\t4\n3\t4\n",
       {"Warning: row length differs from the header in {path}, line 2: 4 values instead of 2 (values after column "
        "2 ignored; 1 such row in the file)"},
       "Row length differs from the header in {path}, line 2: 4 values instead of 2"},
      {"row lengths when no column is kept", 0, "a\tb\tc\n1\t2\t3\n1\t2\t3\t4\t5\n1\t2\n",
       {"Warning: row length differs from the header in {path}, line 3: 5 values instead of 3 (values after column "
        "3 ignored; 2 such rows in the file)",
        "Warning: no variable varies in {path} (every case is on level 1)"},
       "Row length differs from the header in {path}, line 3: 5 values instead of 3"},
      {"layout 1 compares with the first row", 1, "1,2,3\n4,5\n",
       {"Warning: row length differs from the first row in {path}, line 2: 2 values instead of 3 (missing values "
        "read as 0; 1 such row in the file)"},
       "Row length differs from the first row in {path}, line 2: 2 values instead of 3"},
      {"an indented row; an indented comment is none", 0, "a\tb\n1\t2\n 3\t4\n5\t6\n # 7\t8\n",
       {"Warning: indented row skipped as a comment in {path}, line 3 (the rows after it move up one case; lines "
        "beginning with a space are comments; 1 such line in the file)"},
       "Indented row skipped as a comment in {path}, line 3 (lines beginning with a space are comments)"},
      {"several kinds, in the order of their first line", 0, "a\tb\n1\t4\n1\n 3\t4\n5\tNA\n",
       {"Warning: row length differs from the header in {path}, line 3: 1 value instead of 2 (missing values read "
        "as 0; 1 such row in the file)",
        "Warning: indented row skipped as a comment in {path}, line 4 (the rows after it move up one case; lines "
        "beginning with a space are comments; 1 such line in the file)",
        "Warning: value not a number in {path}, line 5, column 2: NA (read as 0; 1 such value in the file)"},
       "Row length differs from the header in {path}, line 3: 1 value instead of 2"},
  };
  ScratchFolder folder;
  for (const FindingsCase& c : cases) {
    const std::string path = folder.write("table.txt", c.bytes);
    std::vector<std::string> expected;
    for (const std::string& warning : c.warnings) expected.push_back(withPath(warning, path));
    // The warnings are the same for each worker count, so neither the totals nor the first line
    // may depend on where the file is split.
    for (const unsigned workers : workerCounts) {
      SCOPED_TRACE(c.name + std::string(", ") + std::to_string(workers) + " workers");
      const Loaded loaded = load(path, c.inputLayout, 2, workers);
      ASSERT_EQ(loaded.error, "");
      EXPECT_EQ(loaded.warnings, expected);

      const Loaded strict = load(path, c.inputLayout, 2, workers, true);
      // For the clean table the expected error is empty, so strict checks must let it load.
      // Otherwise the finding is the error, and it is not given a second time as a warning.
      EXPECT_EQ(strict.error, withPath(c.error, path));
      EXPECT_TRUE(strict.warnings.empty());
      if (!c.error.empty()) {
        EXPECT_EQ(strict.summary, "") << "the error comes before the summary";
      }
    }
  }
}

// Both passes split the file between the workers: each value is counted once, and the first is
// the first in the file. In the second table no column varies, so only the first pass reads it.
TEST(ReadInputTable, DoubtfulInputAcrossTheParts) {
  std::string kept = "a\tb\n";
  std::string constant = "a\tb\n";
  for (int row = 0; row < 20000; ++row) {
    // The three rows lie far apart, the last one at the very end, so with several workers they
    // fall into different parts and their counts have to be added up.
    const bool notNumber = row == 3000 || row == 12000 || row == 19999;
    kept += (notNumber ? "x" : std::to_string(row % 7)) + (row == 15000 ? "\n" : "\t1\n");
    // "1x" reads as 1, so the column stays constant despite its findings. Row 15000 is short and
    // row 17000 has a third value, which makes two rows of differing length.
    constant += std::string(notNumber ? "1x" : "1") + (row == 15000 ? "\n" : row == 17000 ? "\t1\t1\n" : "\t1\n");
    if (row == 9000 || row == 9500) constant += " 1\t1\n";
  }
  ScratchFolder folder;
  const std::string keptPath = folder.write("kept.txt", kept);
  const std::string constantPath = folder.write("constant.txt", constant);
  for (const unsigned workers : workerCounts) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    const Loaded fromKept = load(keptPath, 0, 2, workers);
    ASSERT_EQ(fromKept.error, "");
    EXPECT_EQ(fromKept.warnings,
              (std::vector<std::string>{
                  "Warning: value not a number in " + keptPath +
                      ", line 3002, column 1: x (read as 0; 3 such values in the file)",
                  "Warning: row length differs from the header in " + keptPath +
                      ", line 15002: 1 value instead of 2 (missing values read as 0; 1 such row in the file)",
                  "Warning: only one variable varies in " + keptPath + " (the levels are the order of its values)"}));
    const Loaded fromConstant = load(constantPath, 0, 2, workers);
    ASSERT_EQ(fromConstant.error, "");
    EXPECT_EQ(fromConstant.warnings,
              (std::vector<std::string>{
                  "Warning: value not a number in " + constantPath +
                      ", line 3002, column 1: 1x (read as 1; 3 such values in the file)",
                  "Warning: indented row skipped as a comment in " + constantPath +
                      ", line 9003 (the rows after it move up one case; lines beginning with a space are comments; 2 "
                      "such lines in the file)",
                  "Warning: row length differs from the header in " + constantPath +
                      ", line 15004: 1 value instead of 2 (missing values read as 0; 2 such rows in the file)",
                  "Warning: no variable varies in " + constantPath + " (every case is on level 1)"}));
  }
}

// Values that are not numbers in several columns, dropped and kept, in blocks and parts that
// the workers screen each on their own: the warnings, the columns kept and the first pass's
// findings per dropped column are the same for any number of workers. The tall table spans two
// blocks; the wide one is a few rows of many columns, which leave most parts without lines.
TEST(ReadInputTable, FindingsPerColumnForAnyWorkers) {
  struct Doubtful {
    int row;  // the case
    size_t column;
    const char* token;  // read as 0, as the constant columns' values
  };
  struct PerColumnCase {
    const char* name;
    size_t columnCount;
    int rowCount;
    const char* zero;  // the value of the constant columns, as written
    std::vector<std::pair<size_t, int>> varyingFrom;  // columns that vary, and from which case on
    std::vector<Doubtful> doubtful;                   // in file order
  };
  // A row of the tall table takes about 44 bytes, thanks to the long "0.000000", so 420000 rows
  // pass 16 MiB. Its column 4 varies only in the very last case: until then it looks constant, yet
  // it must be kept and its earlier findings counted once.
  const PerColumnCase cases[] = {
      {"tall table", 6, 420000, "0.000000", {{0, 1}, {2, 1}, {4, 419999}},
       {{10, 4, "NA"}, {50, 2, "z"}, {100, 1, "NA"}, {200000, 4, "x"}, {250000, 1, "NA"}, {300000, 2, "z"},
        {380000, 3, "x"}, {390000, 4, "NA"}}},
      {"wide table", 200000, 4, "0", {{3, 1}, {5, 1}, {150000, 2}},
       {{1, 7, "NA"}, {1, 150000, "x"}, {1, 199999, "z"}, {2, 7, "NA"}, {3, 3, "z"}, {3, 150000, "x"}}},
  };
  ScratchFolder folder;
  for (const PerColumnCase& c : cases) {
    // Spreads the short list over all columns for quick lookup: -1 marks a column that never
    // varies. The flags set alongside are the ones the screening must find.
    std::vector<int> varyingFrom(c.columnCount, -1);
    std::vector<int32_t> keepFlags(c.columnCount, 0);
    for (const auto& [column, row] : c.varyingFrom) {
      varyingFrom[column] = row;
      keepFlags[column] = 1;
    }
    std::string text;
    for (size_t column = 0; column < c.columnCount; ++column) text += (column == 0 ? "v" : "\tv") + std::to_string(column);
    text += '\n';
    // Index of the next doubtful value to place. The loops run by row and then by column, so the
    // list has to be in that same order.
    size_t next = 0;
    for (int row = 0; row < c.rowCount; ++row) {
      for (size_t column = 0; column < c.columnCount; ++column) {
        if (column > 0) text += '\t';
        if (next < c.doubtful.size() && c.doubtful[next].row == row && c.doubtful[next].column == column) {
          text += c.doubtful[next++].token;
        } else if (varyingFrom[column] >= 0 && row >= varyingFrom[column]) {
          // Gives 1.5 to 5.5 and never 0. The columns start to vary at case 1 or later, so their
          // reference value is 0 and each of these differs from it.
          text += std::to_string(row % 5 + 1) + ".5";
        } else {
          text += c.zero;
        }
      }
      text += '\n';
    }
    // An entry out of order would never be met and would hold up all those after it, leaving next
    // short of the end. The table would then lack values the expectations count.
    ASSERT_EQ(next, c.doubtful.size()) << c.name << ": doubtful values out of file order";
    const std::string path = folder.write("table.txt", text);
    const Doubtful& first = c.doubtful.front();
    const std::string where = "Value not a number in " + path + ", line " + std::to_string(first.row + 2) +
                              ", column " + std::to_string(first.column + 1) + ": " + first.token;
    // The warning is the same text with a small v, so the first letter is cut off and replaced.
    // All findings of the table share one warning, with 8 values for the tall table and 6 for the
    // wide one.
    const std::vector<std::string> warnings = {"Warning: v" + where.substr(1) + " (read as 0; " +
                                               std::to_string(c.doubtful.size()) + " such values in the file)"};
    // The first pass's findings in the dropped columns: how many, and the first one's line.
    std::map<size_t, std::pair<uint64_t, uint64_t>> dropped;
    for (const Doubtful& value : c.doubtful) {
      if (keepFlags[value.column] != 0) continue;
      auto [place, isNew] = dropped.try_emplace(value.column, 0, static_cast<uint64_t>(value.row) + 2);
      ++place->second.first;
    }
    for (const unsigned workers : {1u, 2u, 8u}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(workers) + " workers");
      const Loaded loaded = load(path, 0, 2, workers);
      ASSERT_EQ(loaded.error, "");
      EXPECT_EQ(loaded.warnings, warnings);
      EXPECT_EQ(loaded.screening.keepFlags, keepFlags);
      std::map<size_t, std::pair<uint64_t, uint64_t>> found;
      for (size_t column = 0; column < c.columnCount; ++column) {
        const Finding& finding = loaded.screening.notNumbersByColumn[column];
        // Entries of kept columns are passed over, as they are in the expected map. Comparing
        // whole maps also shows a dropped column that has a finding it should not have.
        if (keepFlags[column] != 0 || finding.count == 0) continue;
        found[column] = {finding.count, finding.fileLine};
        EXPECT_EQ(finding.column, column);
      }
      EXPECT_EQ(found, dropped);
      EXPECT_EQ(load(path, 0, 2, workers, true).error, where);
    }
  }
}

TEST(ReadInputTable, LargeValuesThatFitAreNotErrors) {
  ScratchFolder folder;
  // 3.4e38 lies just below the largest float in either sign. 1e-400 is too small for a float and
  // reads as 0 without an error, which makes column b vary between 1 and 0.
  const Loaded loaded = load(folder.write("table.txt", "1e39\tb\n3.4e38\t1\n-3.4e38\t1e-400\n"), 0);
  ASSERT_EQ(loaded.error, "");  // a header token is a name, not a value
  EXPECT_EQ(loaded.valueMatrix, (ValueMatrix{{3.4e38f, -3.4e38f}, {1, 0}}));
}

TEST(ReadInputTable, UnableToOpen) {
  ScratchFolder folder;
  const std::string missing = folder.missing("none.txt");
  const std::string directory = folder.path().string();
  // A directory has to give the same message as a missing file. On POSIX systems it can be opened
  // for reading and fails only when read, so success in opening alone does not prove that there is
  // a table.
  for (const std::string& path : {missing, directory}) {
    SCOPED_TRACE(path);
    const Loaded loaded = load(path, 0);
    EXPECT_EQ(loaded.error, "Unable to open the input file " + path);
    EXPECT_EQ(loaded.summary, "");
  }
}

TEST(ReadInputTable, SecondOpeningFails) {
  ScratchFolder folder;
  const std::string path = folder.write("table.txt", "a\tb\n1\t2\n3\t2\n");
  TableScreening screening;
  ASSERT_FALSE(screenVariables(path, InputLayout{0}, screening, 2));
  // One kept column means the loading pass has something to read and must open the file again;
  // without any it would not need the file.
  ASSERT_EQ(screening.variableCount, 1);
  // Removed between the two passes, which are called one by one here because readInputTable gives
  // no chance to step in between them.
  std::filesystem::remove(path);
  RunSettings settings;
  InputTable table;
  TableFindings found;
  const MaybeError error = loadValues(path, settings, screening, table, found, 2);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Unable to open the input file " + path);
}

// The table's digest comes from the reads of its two passes, each byte once, on any number of
// workers, for a table the buffer holds whole; over processes, process 0 takes the whole file.
// A table whose columns are all constant, which the loading pass does not read, included.
TEST(ReadInputTable, TakesTheDigestOfTheTable) {
  const ScratchFolder folder;
  for (const bool varies : {true, false}) {
    std::string text = "a\tb\tc\n# comment\n";
    for (int k = 0; k < 2000; ++k) {
      // The varying table keeps two columns, so both passes run; the constant one keeps none. The
      // digest must cover the whole file in both, its comment line included.
      text += varies ? std::to_string(k) + "\t" + std::to_string(k % 7) + "\t5\n" : "1\t2\t5\n";
    }
    const std::string path = folder.write("table.txt", text);
    // The reference comes from digestFile, which takes the file by itself, apart from the input
    // phase.
    FileDigest whole;
    ASSERT_EQ(digestFile(path, whole), std::nullopt);
    RunSettings settings;
    for (const unsigned threadCount : workerCounts) {
      for (const int processCount : {1, 2, 3}) {
        SCOPED_TRACE(std::string(varies ? "" : "constant columns, ") + std::to_string(threadCount) + " workers, " +
                     std::to_string(processCount) + " processes");
        ByteDigest digest;
        if (processCount == 1) {
          InputTable table;
          std::vector<std::string> warnings;
          std::ostringstream out;
          ASSERT_EQ(readInputTable(path, settings, out, table, warnings, threadCount, &digest), std::nullopt);
          EXPECT_EQ(table.caseCount, 2000);
        } else {
          EXPECT_EQ(loadOverProcesses(path, settings, threadCount, processCount, &digest).caseCount, 2000);
        }
        FileDigest taken;
        ASSERT_EQ(digest.finish(path, taken), std::nullopt);
        // The byte count is compared as well as the hash: a count that is off points to a stretch
        // left out or taken twice, which a differing hash alone would not tell.
        EXPECT_EQ(taken.bytes, whole.bytes);
        EXPECT_EQ(taken.sha256, whole.sha256);
      }
    }
  }
}

}  // namespace
}  // namespace velmor
