#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace velmor {

// How often one kind of doubtful input occurs in a file, and where it occurs first. Doubtful
// input is read without fault but likely bends the data: a value that is not a number, a row of
// another length, a record on no cell.
struct Finding {
  uint64_t count = 0;
  uint64_t fileLine = 0;  // the first one's line, from 1, every line counted
  size_t column = 0;      // the first one's column, from 0, where columns apply
  std::string token;      // the first one's token as written, where one applies
  int64_t number = 0;     // a number that tells the first one: its row's values, its cell, its identifier
};

// Counts one occurrence; the first one counted keeps its place and details. Out of line, so that
// the readers' loops, which call it rarely, stay small.
void countFinding(Finding& finding, uint64_t fileLine, size_t column = 0, std::string_view token = {},
                  int64_t number = 0);

// Adds the occurrences of another part of the file; the first of both is the one that comes
// first by line and column.
void addFinding(Finding& finding, Finding other);

// What a reader says about one kind of doubtful input.
struct FindingReport {
  std::string what;         // the error line less any hint: "Value not a number in t.txt, line 3, column 2: NA"
  std::string consequence;  // warnings only: what the run makes of it ("read as 0"), or empty
  std::string hint;         // why it may have happened, or empty
  std::string count;        // warnings only: how often, "4 such values in the file", or empty
  std::vector<std::string> hintLines{};  // what may mend it, each a line of its own after the warning or error
};

// The warning line: "Warning: ", the text of what, and consequence, hint and count in parentheses.
std::string warningLine(const FindingReport& report);

// The error line of --strict-input: what, and the hint in parentheses.
std::string errorLine(const FindingReport& report);

// Hands the reports of a file on, in the order given: with strictInput the first ends the phase
// as its error, with its hint lines; otherwise each becomes a warning line appended to warnings,
// followed by its hint lines (hintLine).
MaybeError giveFindings(const std::vector<FindingReport>& reports, bool strictInput,
                        std::vector<std::string>& warnings);

// "1 such line in the file", "4 such lines in the file": a count and its noun.
std::string suchCount(uint64_t count, std::string_view noun);

}  // namespace velmor
