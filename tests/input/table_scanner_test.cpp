// The table scanner: numbered table lines of every layout, comment rules, line ends and names.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_folder.h"
#include "input/table_scanner.h"

namespace velmor {
namespace {

using velmor::testing::ScratchFolder;
using Tokens = std::vector<std::string>;

// One table line as the scanner gives it, with its tokens, written out for comparison.
std::string describe(const TableLine& line, char separator) {
  // The tokens are views into the line's text, so they are copied into the description before the
  // scanner moves on to another line.
  std::vector<std::string_view> tokens;
  splitTokens(line.text, separator, tokens);
  std::string text = "#" + std::to_string(line.index) + " (file line " + std::to_string(line.fileLine) + "):";
  for (const std::string_view token : tokens) text += " [" + std::string(token) + "]";
  return text;
}

// Reads the table to its end with a scanner of its own. A failed opening gives one entry, "cannot
// open", so that it cannot pass for an empty table, which gives none.
std::vector<std::string> scanAll(const std::string& path, int32_t inputLayout) {
  std::vector<std::string> lines;
  TableScanner scanner;
  if (!openTable(scanner, path, InputLayout{inputLayout})) return {"cannot open"};
  TableLine line;
  while (nextTableLine(scanner, line)) lines.push_back(describe(line, scanner.separator));
  closeTable(scanner);
  return lines;
}

// The bytes go to the file as they stand, line ends included. The expected lines are in the form
// describe() writes: the index counts table lines from 0, the file line counts every line from 1.
struct ScanCase {
  const char* name;
  int32_t inputLayout;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(TableScanner, TableLines) {
  const ScanCase cases[] = {
      {"layout 0", 0, "P10\tP50\n1\t2\n3\t4\n",
       {"#0 (file line 1): [P10] [P50]", "#1 (file line 2): [1] [2]", "#2 (file line 3): [3] [4]"}},
      {"layout 1", 1, "3.5,4,5\n6,7,8\n", {"#0 (file line 1): [3.5] [4] [5]", "#1 (file line 2): [6] [7] [8]"}},
      {"layout 2", 2, "a  b\n1 2\n", {"#0 (file line 1): [a] [b]", "#1 (file line 2): [1] [2]"}},
      {"empty file", 0, "", {}},
      {"only comments and blank lines", 0, "# a\n\n// b\n c\r\n\r\n", {}},
      {"comments take no index but count as file lines", 0, "# note\nh1\th2\n\n 1\t2\n// x\n3\t4\n",
       {"#0 (file line 2): [h1] [h2]", "#1 (file line 6): [3] [4]"}},
      {"a line beginning with a space is a comment in every layout", 1, " 1,2\n1,2\n", {"#0 (file line 2): [1] [2]"}},
      {"a single slash is data", 0, "h\n/a\n/\n//b\n", {"#0 (file line 1): [h]", "#1 (file line 2): [/a]",
                                                        "#2 (file line 3): [/]"}},
      {"a tab-leading line is data, its leading tabs ignored", 0, "h1\th2\n\t\t1\t2\n",
       {"#0 (file line 1): [h1] [h2]", "#1 (file line 2): [1] [2]"}},
      {"two tabs between values give two tokens", 0, "1.5\t\t2.5\n", {"#0 (file line 1): [1.5] [2.5]"}},
      {"a line of separators is a table line without tokens", 0, "\t\t\nh\n\t\n",
       {"#0 (file line 1):", "#1 (file line 2): [h]", "#2 (file line 3):"}},
      {"short and long rows keep their tokens", 0, "a\tb\n1\n1\t2\t3\n",
       {"#0 (file line 1): [a] [b]", "#1 (file line 2): [1]", "#2 (file line 3): [1] [2] [3]"}},
      {"a row of values beginning with a space is a comment", 0, "h\n 7\tx y\t\n", {"#0 (file line 1): [h]"}},
      {"space inside a tab-separated line", 0, "h\n1\t 7\n", {"#0 (file line 1): [h]", "#1 (file line 2): [1] [ 7]"}},
      {"tab inside a space-separated line", 2, "h\n1\t2 3\n", {"#0 (file line 1): [h]", "#1 (file line 2): [1\t2] [3]"}},
      {"last line without line end", 0, "h\n1\t2", {"#0 (file line 1): [h]", "#1 (file line 2): [1] [2]"}},
      {"last line ending in CR", 0, "h\r\n1\t2\r", {"#0 (file line 1): [h]", "#1 (file line 2): [1] [2]"}},
  };
  ScratchFolder folder;
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case overwrites the same file, which works because scanAll() has closed it before the
    // next case writes.
    EXPECT_EQ(scanAll(folder.write("table.txt", c.bytes), c.inputLayout), c.lines);
  }
}

TEST(TableScanner, CrLfReadsLikeLf) {
  const std::string lf = "# comment\nP10\tP50\n\n1.5\t\t2\n// x\n3\t4\n/5\t6";
  std::string crlf;
  // The last line has no line end in either text, so the open end is compared too.
  for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ScratchFolder folder;
  for (const int32_t layout : {0, 1, 2}) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    const std::vector<std::string> fromLf = scanAll(folder.write("lf.txt", lf), layout);
    EXPECT_EQ(scanAll(folder.write("crlf.txt", crlf), layout), fromLf);
    // The added CR LF only ends the line that stood open; it must not give a further table line.
    EXPECT_EQ(scanAll(folder.write("crlf-open.txt", crlf + "\r\n"), layout), fromLf);
    // The header, two rows and "/5\t6", whose single slash makes no comment. The skipped lines are
    // the same in every layout, so the count is as well.
    EXPECT_EQ(fromLf.size(), 4u);
  }
}

// One scanner is used for both passes, so opening must reset its counts. The descriptions hold the
// index and the file line, and a count carried over from the first pass would make them differ.
TEST(TableScanner, SecondOpeningGivesTheSameLines) {
  ScratchFolder folder;
  const std::string path = folder.write("table.txt", "# c\nh1\th2\n1\t2\n\n3\t4");
  TableScanner scanner;
  std::vector<std::string> passes[2];
  for (std::vector<std::string>& pass : passes) {
    ASSERT_TRUE(openTable(scanner, path, InputLayout{0}));
    TableLine line;
    while (nextTableLine(scanner, line)) pass.push_back(describe(line, scanner.separator));
    closeTable(scanner);
  }
  EXPECT_EQ(passes[1], passes[0]);
  // Two empty passes would also be equal, so the size is checked: the header and two rows remain
  // once the comment and the blank line are skipped.
  EXPECT_EQ(passes[0].size(), 3u);
}

TEST(TableScanner, CannotOpen) {
  ScratchFolder folder;
  TableScanner scanner;
  EXPECT_FALSE(openTable(scanner, folder.missing("none.txt"), InputLayout{0}));
  // Linux lets a directory be opened for reading and fails only at the read, so openTable() itself
  // has to turn it down.
  EXPECT_FALSE(openTable(scanner, folder.path().string(), InputLayout{0}));
}

struct NamesCase {
  const char* name;
  Tokens tokens;
  int32_t inputLayout;
  Tokens names;
};

// Layout 1 has no header: its first column is named by its own token, unparsed, and column k after
// it by the number k. So 3.5, 4, 5 gives "3.5", "1", "2".
TEST(TableScanner, ColumnNames) {
  const std::string longName(5000, 'n');  // names of any length are kept whole
  const NamesCase cases[] = {
      {"layout 0 takes the header", {"P10", "P50", "P90"}, 0, {"P10", "P50", "P90"}},
      {"layout 2 takes the header", {"a", "b"}, 2, {"a", "b"}},
      {"layout 1 numbers the columns after the first", {"3.5", "4", "5"}, 1, {"3.5", "1", "2"}},
      {"layout 1 keeps the first token's text", {"12abc", "x", "y", "z"}, 1, {"12abc", "1", "2", "3"}},
      {"layout 1 with one column", {"7"}, 1, {"7"}},
      {"no tokens", {}, 0, {}},
      {"no tokens in layout 1", {}, 1, {}},
      {"long header name", {"a", longName}, 0, {"a", longName}},
      {"long first token in layout 1", {longName, "1"}, 1, {longName, "1"}},
  };
  for (const NamesCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string_view> views(c.tokens.begin(), c.tokens.end());
    EXPECT_EQ(columnNames(views, InputLayout{c.inputLayout}), c.names);
  }
}

struct IndentedCase {
  const char* line;
  char separator;
  bool isRow;
};

// An indented line counts as a row only if it starts with a space, its first token is wholly a
// number and it has exactly as many tokens as a row. " # 1\t2\t3" does have three tokens, so only
// its first one rules it out.
TEST(TableScanner, IndentedRows) {
  const IndentedCase cases[] = {
      {" 1\t2\t3", '\t', true},
      {"   -1.5\t2\t3", '\t', true},
      {" 1 2 3", ' ', true},         // in layout 2 the leading spaces are separators
      {" 1,2,3", ',', true},
      {"1\t2\t3", '\t', false},     // not indented: a data row, not a comment
      {" 1\t2", '\t', false},        // fewer values than a row holds
      {" 1\t2\t3\t4", '\t', false},  // more
      {" x\t2\t3", '\t', false},      // the first token is no number
      {" 12abc\t2\t3", '\t', false},
      {" # 1\t2\t3", '\t', false},    // an indented comment
      {" // 1\t2\t3", '\t', false},
      {" note: rows 1 to 3", '\t', false},
      {"   ", '\t', false},
      {"#1\t2\t3", '\t', false},
  };
  for (const IndentedCase& c : cases) {
    EXPECT_EQ(isIndentedRow(c.line, c.separator, 3), c.isRow) << "line [" << c.line << "]";
  }
}

TEST(TableScanner, CountsIndentedRowsOnceTheRowLengthIsKnown) {
  ScratchFolder folder;
  const std::string path = folder.write("table.txt", " 1\t2\na\tb\n1\t2\n 3\t4\n# 5\t6\n 7\t8\n");
  TableScanner scanner;
  ASSERT_TRUE(openTable(scanner, path, InputLayout{0}));
  TableLine line;
  ASSERT_TRUE(nextTableLine(scanner, line));  // the header: before it no row length is known
  scanner.rowTokens = 2;
  // The body is empty because the scanner counts indented rows while it skips them on the way to
  // the next table line.
  while (nextTableLine(scanner, line)) {
  }
  EXPECT_EQ(scanner.indentedRows.count, 2u);
  EXPECT_EQ(scanner.indentedRows.fileLine, 4u);
}

// Goes past ten columns, where the number in a name takes two digits: the token at index 10
// becomes "10".
TEST(TableScanner, ElevenColumnsInLayout1) {
  std::vector<std::string_view> tokens(11, "0");
  const Tokens names = columnNames(tokens, InputLayout{1});
  ASSERT_EQ(names.size(), 11u);
  EXPECT_EQ(names[10], "10");
}

}  // namespace
}  // namespace velmor
