#pragma once

#include <ostream>
#include <vector>

#include "core/run_settings.h"
#include "input/group_file.h"

namespace velmor {

// In layout 1, the value of every link record from its case's value, as buildRecordRank below
// takes them; a record no case names gets unnamed.
template <typename Value>
std::vector<Value> groupRecordValues(const std::vector<Value>& caseValues, const GroupRecords& groups, Value unnamed) {
  // Members are in file order, which is case order: a record listed twice keeps the later case.
  std::vector<Value> records(groups.recordCount, unnamed);
  for (const GroupMember& member : groups.members) {
    records[static_cast<size_t>(member.identifier)] = caseValues[member.caseIndex];
  }
  return records;
}

// The rank value of every link record. In layouts 0 and 2 record i is case i; in layout 1 the
// group records name, case by case, the records each case stands for, and a record no case
// names gets 0 (a record named under several cases takes the later case's value). Layout 1
// prints the number of groups. Takes the rank values by value so that a caller done with them
// can move them in instead of copying.
void buildRecordRank(InputLayout inputLayout, std::vector<float> caseRank01, const GroupRecords& groups,
                     std::ostream& out, std::vector<float>& recordRank);

}  // namespace velmor
