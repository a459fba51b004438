/*
 * Moves the case values straight through when there is no group file; otherwise prints their count
 * and spreads them over the records.
 */
#include "output/record_rank.h"

namespace velmor {

void buildRecordRank(InputLayout inputLayout, std::vector<float> caseRank01, const GroupRecords& groups,
                     std::ostream& out, std::vector<float>& recordRank) {
  if (!inputLayout.hasGroupFile()) {
    recordRank = std::move(caseRank01);
    return;
  }
  out << std::endl << caseRank01.size() << std::endl;
  recordRank = groupRecordValues(caseRank01, groups, 0.0f);
}

}  // namespace velmor
