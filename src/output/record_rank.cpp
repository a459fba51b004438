#include "output/record_rank.h"

namespace velmor {

void buildRecordRank(InputLayout inputLayout, std::vector<float> caseRank01, const GroupRecords& groups,
                     std::ostream& out, std::vector<float>& recordRank) {
  if (!inputLayout.hasGroupFile()) {
    recordRank = std::move(caseRank01);
    return;
  }
  out << std::endl << caseRank01.size() << std::endl;
  // Members are in file order, which is case order: a record listed twice keeps the later case.
  recordRank.assign(groups.recordCount, 0.0f);
  for (const GroupMember& member : groups.members) {
    recordRank[static_cast<size_t>(member.identifier)] = caseRank01[member.caseIndex];
  }
}

}  // namespace velmor
