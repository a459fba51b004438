#include "output/record_rank.h"

#include <algorithm>
#include <new>

#include "core/memory.h"
#include "input/group_file.h"

namespace velmor {

MaybeError buildRecordRank(InputLayout inputLayout, std::vector<float> caseRank01, const std::string& groupFile,
                           std::ostream& out, std::vector<float>& recordRank) {
  if (!inputLayout.hasGroupFile()) {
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
