#include "output/record_rank.h"

#include <algorithm>
#include <new>

#include "app/memory.h"
#include "input/text_lines.h"
#include "output/link_file.h"

namespace velmor {
namespace {

Error cannotOpenGroupFile(const std::string& path) { return Error{"Unable to open group file " + path}; }

// One identifier line of the group file: the case it belongs to and the record it names.
struct GroupMember {
  size_t caseIndex;
  int32_t identifier;
};

// Group files keep blank lines: they end groups, so only comment lines are passed over.
bool isGroupComment(std::string_view line) { return !line.empty() && isSkippedLine(line); }

MaybeError readGroupFile(const std::string& path, size_t caseCount, std::vector<GroupMember>& members) {
  LineReader reader;
  if (!reader.open(path)) return cannotOpenGroupFile(path);
  size_t caseIndex = 0;
  std::string_view line;
  while (reader.next(line)) {
    if (isGroupComment(line)) continue;
    if (line.empty()) {
      ++caseIndex;
      continue;
    }
    const int32_t identifier = parseInteger(line);
    if (identifier < 0) {
      return Error{"Invalid identifier in group file " + path + ", line " + std::to_string(reader.lineNumber()) +
                   ": " + std::to_string(identifier)};
    }
    if (caseIndex >= caseCount) {
      return Error{"Group file " + path + " has more groups than cases (" + std::to_string(caseCount) + ")"};
    }
    members.push_back({caseIndex, identifier});
  }
  if (reader.readFailed()) return Error{"Unable to read group file " + path};
  return std::nullopt;
}

}  // namespace

MaybeError checkGroupFile(const std::string& groupFile) {
  LineReader reader;
  if (!reader.open(groupFile)) return cannotOpenGroupFile(groupFile);
  return std::nullopt;
}

MaybeError buildRecordRank(int32_t inputLayout, std::vector<float> caseRank01, const std::string& groupFile,
                           std::ostream& out, std::vector<float>& recordRank) {
  if (inputLayout != 1) {
    recordRank = std::move(caseRank01);
    return std::nullopt;
  }
  std::vector<GroupMember> members;
  if (MaybeError error = readGroupFile(groupFile, caseRank01.size(), members)) return error;
  out << std::endl << caseRank01.size() << std::endl;

  int32_t largest = -1;
  for (const GroupMember& member : members) largest = std::max(largest, member.identifier);
  if ((static_cast<uint64_t>(largest) + 1) * sizeof(float) > physicalMemoryBytes()) {
    return Error{"Not enough memory for the records of group file " + groupFile + ": identifiers up to " +
                 std::to_string(largest)};
  }
  // Members are in file order, which is case order: a record listed twice keeps the later case.
  recordRank.assign(static_cast<size_t>(largest) + 1, 0.0f);
  for (const GroupMember& member : members) {
    recordRank[static_cast<size_t>(member.identifier)] = caseRank01[member.caseIndex];
  }
  return std::nullopt;
}

}  // namespace velmor
