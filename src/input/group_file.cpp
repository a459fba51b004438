#include "input/group_file.h"

#include "input/link_file.h"
#include "input/text_lines.h"

namespace velmor {
namespace {

Error cannotOpenGroupFile(const std::string& path) { return Error{"Unable to open group file " + path}; }

// Group files keep blank lines: they end groups, so only comment lines are passed over.
bool isGroupComment(std::string_view line) { return !line.empty() && isSkippedLine(line); }

}  // namespace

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

MaybeError checkGroupFile(const std::string& groupFile) {
  LineReader reader;
  if (!reader.open(groupFile)) return cannotOpenGroupFile(groupFile);
  return std::nullopt;
}

}  // namespace velmor
