#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"

namespace velmor {

// One identifier line of the group file: the case it belongs to and the record it names.
struct GroupMember {
  size_t caseIndex;
  int32_t identifier;
};

// Reads the group file: case by case (groups separated by empty lines), the identifiers of the
// records each case stands for, in file order. Fails on a missing file, a negative identifier
// or more groups than caseCount.
MaybeError readGroupFile(const std::string& path, size_t caseCount, std::vector<GroupMember>& members);

// Fails with the group file's message when it cannot be opened.
MaybeError checkGroupFile(const std::string& groupFile);

}  // namespace velmor
