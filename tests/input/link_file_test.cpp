// The integer fields of the link and group files, and the link-file reader's line rules that
// the end-to-end fixtures do not reach.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "input/group_file.h"
#include "input/link_file.h"
#include "support/scratch_folder.h"

namespace velmor {
namespace {

// The value and the verdict are separate results: "12abc" still gives 12 though it is not whole,
// which lets a reader warn and go on with the value it read.
struct IntegerForm {
  const char* field;
  int32_t value;
  bool whole;  // read whole: nothing but white space after the digits, within 32 bits
};

constexpr int32_t largest = std::numeric_limits<int32_t>::max();
constexpr int32_t smallest = std::numeric_limits<int32_t>::min();

// The bounds themselves are whole numbers, while one step beyond them is not: 2147483648 gives
// 2147483647 and false instead of wrapping round to a negative value.
constexpr IntegerForm integerForms[] = {
    {"", 0, false},                 // no digits
    {"abc", 0, false},              // no digits
    {"42", 42, true},
    {"0007", 7, true},              // leading zeros
    {"+7", 7, true},
    {"-7", -7, true},
    {"  42", 42, true},             // leading blanks
    {"\t 9", 9, true},              // leading tab and blank
    {"42 \r", 42, true},            // trailing blank and carriage return
    {"12abc", 12, false},           // reading stops at the first other character
    {"3.9", 3, false},              // no fraction
    {"1e3", 1, false},              // no exponent
    {"0x10", 0, false},             // no hexadecimal
    {"-", 0, false},                // a sign without digits
    {"- 5", 0, false},              // the digits must follow the sign
    {"+-3", 0, false},              // one sign only
    {"5 6", 5, false},              // the first number only
    {"2147483647", largest, true},
    {"-2147483648", smallest, true},
    {"2147483648", largest, false},           // beyond 32 bits: held at the bound
    {"-2147483649", smallest, false},
    {"99999999999999999999", largest, false},
    {"-99999999999999999999", smallest, false},
};

TEST(ParseInteger, ReadsTheLeadingInteger) {
  for (const IntegerForm& form : integerForms) {
    EXPECT_EQ(parseInteger(form.field), form.value) << "field \"" << form.field << "\"";
    EXPECT_EQ(isWholeNumber(form.field), form.whole) << "field \"" << form.field << "\"";
  }
}

// recordCount is the number of records the caller has values for, not what the file must hold.
// cellIndex lists the cells of the lines read, in file order, and may be shorter: the empty file
// with 3 records gives an empty list.
struct LinkCase {
  const char* name;
  std::string content;
  size_t recordCount;
  // A header without a count leaves a grid of one cell, where 0 is the only valid index. A count
  // of 0 is different and gives as many cells as there are records, 2 in the case with cells {1,
  // 0}.
  int32_t gridSize;
  std::vector<int32_t> cellIndex;
};

// Files that read without an error: the grid size and the cells of the records.
const LinkCase linkCases[] = {
    {"empty file: one cell, no record", "", 3, 1, {}},
    {"only comments", "# nothing\n// here\n\n", 3, 1, {}},
    {"CR LF line ends", "grid\t4\r\na\t3\r\nb\t0\r\n", 2, 4, {3, 0}},
    {"last line without a line end", "grid\t4\na\t1\nb\t2", 2, 4, {1, 2}},
    {"CR ending the last line", "grid\t4\na\t1\nb\t2\r", 2, 4, {1, 2}},
    {"count 0 gives the number of records", "grid\t0\na\t1\nb\t0\n", 2, 2, {1, 0}},
    {"count larger than the records: read to the end", "grid\t9\na\t8\nb\t7\n", 5, 9, {8, 7}},
    {"header whose first field is empty has no count", "\t5\na\t0\n", 3, 1, {}},
    {"header count with trailing text", "grid\t6cells\na\t5\n", 1, 6, {5}},
    {"further fields are ignored", "grid\t3\textra\na\t2\tmore\tfields\n", 1, 3, {2}},
    {"runs of tabs are one separator", "grid\t\t3\na\t\t\t1\n", 1, 3, {1}},
    {"a cell that is not a number is cell 0", "grid\t3\na\tnorth\n", 1, 3, {0}},
    {"a line of a single slash is read", "grid\t3\n/a\t2\n", 1, 3, {2}},
    {"no records at all", "grid\t3\n", 0, 3, {}},
    {"a label of any length", "grid\t2\n" + std::string(5000, 'L') + "\t1\n", 1, 2, {1}},
};

// Several of these files are doubtful, such as the one of only comments that places none of 3
// records, so the reads run without strict checks and the warnings are left to the DoubtfulInput
// test.
TEST(ReadLinkFile, GivesTheGridSizeAndTheCells) {
  const testing::ScratchFolder folder;
  for (const LinkCase& linkCase : linkCases) {
    const std::string path = folder.write("link.txt", linkCase.content);
    LinkData link;
    std::vector<std::string> warnings;
    const MaybeError error = readLinkFile(path, linkCase.recordCount, false, link, warnings);
    // The text after the assertion is evaluated only when it fails, which is when error holds a
    // value, so error->message is not read from an empty optional.
    ASSERT_FALSE(error) << linkCase.name << ": " << error->message;
    EXPECT_EQ(link.gridSize, linkCase.gridSize) << linkCase.name;
    EXPECT_EQ(link.cellIndex, linkCase.cellIndex) << linkCase.name;
  }
}

TEST(ReadLinkFile, StopsAfterGridSizeDataLines) {
  const testing::ScratchFolder folder;
  // Three cells: three data lines are read, the fourth (outside the grid) is not.
  const std::string path = folder.write("link.txt", "grid\t3\n# comment\na\t0\n\nb\t1\nc\t2\nd\t99\n");
  LinkData link;
  std::vector<std::string> warnings;
  // Records a, b and c use up the count of 3; the comment and the blank line do not count. Index
  // 99 on the last line would be an error if it were read, so success proves the stop.
  ASSERT_FALSE(readLinkFile(path, 3, false, link, warnings));
  EXPECT_EQ(link.gridSize, 3);
  EXPECT_EQ(link.cellIndex, (std::vector<int32_t>{0, 1, 2}));

  // The digest still covers the whole file, the lines not read for the grid included.
  ByteDigest digest;
  // The same link is passed again and must end with 3 cells, not 6: a read replaces the earlier
  // cells.
  ASSERT_FALSE(readLinkFile(path, 3, false, link, warnings, &digest));
  EXPECT_EQ(link.cellIndex, (std::vector<int32_t>{0, 1, 2}));
  FileDigest taken;
  FileDigest whole;
  // The digest gathered during the read is compared with a separate reading by digestFile. If the
  // reader fed it only up to the last line it parses, both size and sum would differ.
  ASSERT_EQ(digest.finish(path, taken), std::nullopt);
  ASSERT_EQ(digestFile(path, whole), std::nullopt);
  EXPECT_EQ(taken.bytes, whole.bytes);
  EXPECT_EQ(taken.sha256, whole.sha256);
}

struct LinkFailure {
  const char* name;
  std::string content;
  size_t recordCount;
  // The full message, with {path} where the file's path goes.
  std::string message;  // after the path, which every message names
};

TEST(ReadLinkFile, ReportsTheFirstProblem) {
  const testing::ScratchFolder folder;
  // These are errors even without strict checks. Valid cells run from 0 to the grid size less one,
  // so with 3 cells both -1 and 3 are refused. An index beyond 32 bits is reported as the bound it
  // is held at: 99999999999 becomes 2147483647.
  const LinkFailure failures[] = {
      {"negative cell", "grid\t3\na\t-1\n", 3, "Cell index out of range in link file {path}, line 2: -1"},
      {"line number counts comments and blank lines", "# c\n\ngrid\t3\n\n// c\na\t3\n", 3,
       "Cell index out of range in link file {path}, line 6: 3"},
      {"line number with CR LF", "grid\t2\r\na\t1\r\nb\t2\r\n", 2,
       "Cell index out of range in link file {path}, line 3: 2"},
      {"cell beyond 32 bits", "grid\t3\na\t99999999999\n", 3,
       "Cell index out of range in link file {path}, line 2: 2147483647"},
      {"negative count", "grid\t-1\n", 3, "Invalid cell count in link file {path}: -1"},
      {"more records than values, no values", "grid\t2\na\t0\n", 0,
       "Link file {path} places more records than there are rank values (0)"},
  };
  for (const LinkFailure& failure : failures) {
    const std::string path = folder.write("link.txt", failure.content);
    LinkData link;
    std::vector<std::string> warnings;
    const MaybeError error = readLinkFile(path, failure.recordCount, false, link, warnings);
    std::string expected = failure.message;
    // A message must contain {path}, which is 6 characters long: replace would throw
    // std::out_of_range if find returned npos.
    expected.replace(expected.find("{path}"), 6, path);
    ASSERT_TRUE(error) << failure.name;
    EXPECT_EQ(error->message, expected) << failure.name;
  }
}

struct LinkFindingsCase {
  const char* name;
  std::string content;
  size_t recordCount;
  // In the order of the lines where the findings first occur. The one about records on no cell
  // comes last, as it is known only after the reading.
  std::vector<std::string> warnings;  // {path} stands for the file
  // Empty when there is no warning. It drops a bracketed effect such as "read as 0" but keeps a
  // hint such as "is the header line missing?".
  std::string error;                  // with strict input checks: the first warning as an error
};

// Replaces the first {path} only. A text without it comes back unchanged, as the empty error of a
// file without findings must.
std::string withPath(std::string text, const std::string& path) {
  if (const size_t at = text.find("{path}"); at != std::string::npos) text.replace(at, 6, path);
  return text;
}

TEST(ReadLinkFile, DoubtfulInput) {
  const LinkFindingsCase cases[] = {
      {"every record on a cell of its own", "grid\t4\na\t3\nb\t0\n", 2, {}, ""},
      {"no header line: the first record's line is taken for it", "a\t5\nb\t1\nc\t2\n", 3,
       {"Warning: link file {path} places 2 of 3 records: record 2 lies on no cell (is the header line missing?)"},
       "Link file {path} places 2 of 3 records: record 2 lies on no cell (is the header line missing?)"},
      {"fewer lines than records", "grid\t5\na\t0\n# c\nb\t1\n", 5,
       {"Warning: link file {path} places 2 of 5 records: records 2 to 4 lie on no cell"},
       "Link file {path} places 2 of 5 records: records 2 to 4 lie on no cell"},
      {"separated by spaces: the header has no count", "grid 3\na 0\nb 1\n", 2,
       {"Warning: link file {path} places 0 of 2 records: records 0 to 1 lie on no cell (its header line holds no "
        "cell count after a tab)"},
       "Link file {path} places 0 of 2 records: records 0 to 1 lie on no cell (its header line holds no cell count "
       "after a tab)"},
      {"no line at all", "# nothing\n", 1,
       {"Warning: link file {path} places 0 of 1 records: record 0 lies on no cell (the file holds no header line)"},
       "Link file {path} places 0 of 1 records: record 0 lies on no cell (the file holds no header line)"},
      {"lines without a cell index count toward the grid's lines", "grid\t2\n\t1\nb\t0\nc\t1\n", 2,
       {"Warning: line without a cell index in link file {path}, line 2 (it places no record; 1 such line in the "
        "file)",
        "Warning: link file {path} places 1 of 2 records: record 1 lies on no cell (a grid of 2 cells takes at "
        "most 2 lines after the header)"},
       "Line without a cell index in link file {path}, line 2"},
      {"a cell given a second record, then a line without a cell", "grid\t6\na\t1\nb\t2\nc\t1\nx\nd\t2\ne\t3\n", 5,
       {"Warning: cell index taken twice in link file {path}, line 4: 1 (the later record stays in the cell; 2 "
        "such lines in the file)",
        "Warning: line without a cell index in link file {path}, line 5 (it places no record; 1 such line in the "
        "file)"},
       "Cell index taken twice in link file {path}, line 4: 1"},
      {"a cell count far above the records", "grid\t300000000\na\t0\nb\t7\n", 2,
       {"Warning: cell count far above the records in link file {path}, line 1: 300000000 for 2 records (the rank "
        "grid takes 1144 MB, almost all of it no-data)"},
       "Cell count far above the records in link file {path}, line 1: 300000000 for 2 records"},
      {"cells that are not whole numbers, read as far as they are", "grid\t20\na\tabc\nb\t11.9\nc\t0x10\nd\t4\n", 4,
       {"Warning: cell index not a whole number in link file {path}, line 2: abc (read as 0; 3 such lines in the "
        "file)",
        "Warning: cell index taken twice in link file {path}, line 4: 0 (the later record stays in the cell; 1 "
        "such line in the file)"},
       "Cell index not a whole number in link file {path}, line 2: abc"},
      {"a cell count that is not a whole number, told before the lines", "cells\t20 x 20\na\t1e3\n", 1,
       {"Warning: cell count not a whole number in link file {path}, line 1: 20 x 20 (read as 20)",
        "Warning: cell index not a whole number in link file {path}, line 2: 1e3 (read as 1; 1 such line in the "
        "file)"},
       "Cell count not a whole number in link file {path}, line 1: 20 x 20"},
      {"a grid of 100 cells per record is not yet far above them", "grid\t300000000\na\t0\n", 3000000,
       {"Warning: link file {path} places 1 of 3000000 records: records 1 to 2999999 lie on no cell"},
       "Link file {path} places 1 of 3000000 records: records 1 to 2999999 lie on no cell"},
  };
  const testing::ScratchFolder folder;
  for (const LinkFindingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.write("link.txt", c.content);
    LinkData link;
    std::vector<std::string> warnings;
    const MaybeError error = readLinkFile(path, c.recordCount, false, link, warnings);
    ASSERT_FALSE(error) << error->message;
    std::vector<std::string> expected;
    for (const std::string& warning : c.warnings) expected.push_back(withPath(warning, path));
    EXPECT_EQ(warnings, expected);

    std::vector<std::string> strictWarnings;
    // The same file read with strict checks must turn the first of those findings into the error
    // and add no warning, even where the read above gave two. A file without findings gives no
    // error, which the empty string stands for.
    const MaybeError strictError = readLinkFile(path, c.recordCount, true, link, strictWarnings);
    EXPECT_EQ(strictError ? strictError->message : "", withPath(c.error, path));
    EXPECT_TRUE(strictWarnings.empty());
  }
}

// A group file's identifier lines read as the link file's fields: one that is not a whole number
// is told with the value it is read as, in the order of the findings' first lines.
TEST(ReadGroupFile, TellsIdentifiersThatAreNotWholeNumbers) {
  const testing::ScratchFolder folder;
  const std::string path = folder.write("groups.txt", "1\n2\n\n3\n2\n\nabc\n7.5\n");
  GroupRecords groups;
  std::vector<std::string> warnings;
  ASSERT_FALSE(readGroupFile(path, 3, false, groups, warnings));
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Warning: identifier listed twice in group file " + path +
                              ", line 5: 2 (the record takes the value of the later case; 1 such line in the file)",
                          "Warning: identifier not a whole number in group file " + path +
                              ", line 7: abc (read as 0; 2 such lines in the file)"}));
  EXPECT_EQ(groups.recordCount, 8u);
  std::vector<std::string> strictWarnings;
  const MaybeError error = readGroupFile(path, 3, true, groups, strictWarnings);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Identifier listed twice in group file " + path + ", line 5: 2");
}

TEST(ReadLinkFile, ReportsAFileThatCannotBeOpened) {
  const testing::ScratchFolder folder;
  const std::string missing = folder.missing("absent.txt");
  LinkData link;
  std::vector<std::string> warnings;
  MaybeError error = readLinkFile(missing, 1, false, link, warnings);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Unable to open link file " + missing);

  // A directory must be told in the same words as an absent file. On Linux opening one for reading
  // can succeed, so a successful open alone would not show the failure.
  const std::string directory = folder.path().string();
  error = readLinkFile(directory, 1, false, link, warnings);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Unable to open link file " + directory);
}

}  // namespace
}  // namespace velmor
