/*
 * Turns a group file into a flat list of case and record pairs in one pass. A blank line moves on
 * to the next case, and an identifier line adds a member to the current one. Hard errors end the
 * reading at once, while doubtful lines are counted and handed to giveFindings at the end.
 * checkGroupFile only tries the opening.
 */
#include "input/group_file.h"

#include <algorithm>

#include "core/memory.h"
#include "input/input_findings.h"
#include "input/link_file.h"
#include "input/text_lines.h"

namespace velmor {
namespace {

Error cannotOpenGroupFile(const std::string& path) { return Error{"Unable to open group file " + path}; }

// Group files keep blank lines: they end groups, so only comment lines are passed over.
bool isGroupComment(std::string_view line) { return !line.empty() && isSkippedLine(line); }

}  // namespace

MaybeError readGroupFile(const std::string& path, size_t caseCount, bool strictInput, GroupRecords& groups,
                         std::vector<std::string>& warnings, ByteDigest* digest) {
  LineReader reader;
  if (!reader.open(path, lineBlockBytes, digest)) return cannotOpenGroupFile(path);
  groups = GroupRecords{};
  size_t caseIndex = 0;
  int32_t largest = -1;
  std::vector<bool> listed;  // by identifier; grows with the largest identifier
  Finding listedAgain;
  Finding notWhole;
  std::string_view line;
  while (reader.next(line)) {
    if (isGroupComment(line)) continue;
    if (line.empty()) {
      ++caseIndex;
      continue;
    }
    const int32_t identifier = parseInteger(line);
    // Only counted, with the value it was read as: the member is still added under that number.
    if (!isWholeNumber(line)) countFinding(notWhole, reader.lineNumber(), 0, trimmedField(line), identifier);
    if (identifier < 0) {
      return Error{"Invalid identifier in group file " + path + ", line " + std::to_string(reader.lineNumber()) +
                   ": " + std::to_string(identifier)};
    }
    // Tested at an identifier rather than at a blank line, so blank lines after the last group do
    // no harm.
    if (caseIndex >= caseCount) {
      return Error{"Group file " + path + " has more groups than cases (" + std::to_string(caseCount) + ")"};
    }
    groups.members.push_back({caseIndex, identifier});
    const auto slot = static_cast<size_t>(identifier);
    if (slot >= listed.size()) listed.resize(slot + 1);
    // A repeated identifier stays in members as well; listed serves only to notice it.
    if (listed[slot]) countFinding(listedAgain, reader.lineNumber(), 0, {}, identifier);
    listed[slot] = true;
    largest = std::max(largest, identifier);
  }
  // next() also returns false for a line over the limit and for a failed read, so both are asked
  // before the groups are taken as complete. The long line was not handed out, hence the + 1.
  if (reader.lineTooLong()) {
    return lineTooLongError("group file " + path, reader.lineNumber() + 1, reader.lineLimit());
  }
  if (reader.readFailed()) return Error{"Unable to read group file " + path};
  // Without any identifier largest is -1, which the unsigned cast and the + 1 wrap to 0, so the
  // test passes.
  if ((static_cast<uint64_t>(largest) + 1) * sizeof(float) > usableMemoryBytes()) {
    return Error{"Not enough memory for the records of group file " + path + ": identifiers up to " +
                 std::to_string(largest)};
  }
  groups.recordCount = largest < 0 ? 0 : static_cast<size_t>(largest) + 1;
  // The order matters: with strictInput the first report becomes the error. At most one report is
  // present when the second is inserted, so front or back is enough to sort them.
  std::vector<FindingReport> reports;
  if (notWhole.count > 0) {
    reports.push_back(notWholeReport("Identifier", "group file " + path, notWhole.fileLine, notWhole.token,
                                     notWhole.number, notWhole.count));
  }
  if (listedAgain.count > 0) {
    const FindingReport report = {"Identifier listed twice in group file " + path + ", line " +
                                      std::to_string(listedAgain.fileLine) + ": " + std::to_string(listedAgain.number),
                                  "the record takes the value of the later case", "",
                                  suchCount(listedAgain.count, "line")};
    // In the order of their first lines.
    reports.insert(notWhole.count > 0 && notWhole.fileLine > listedAgain.fileLine ? reports.begin() : reports.end(),
                   report);
  }
  return giveFindings(reports, strictInput, warnings);
}

// Looks at no line, so a file that passes here can still fail in readGroupFile.
MaybeError checkGroupFile(const std::string& groupFile) {
  LineReader reader;
  if (!reader.open(groupFile)) return cannotOpenGroupFile(groupFile);
  return std::nullopt;
}

}  // namespace velmor
