#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "input/file_digest.h"

namespace velmor {

// One identifier line of the group file: the case it belongs to and the record it names.
struct GroupMember {
  size_t caseIndex;
  int32_t identifier;
};

// What the group file gives: the records each case stands for.
struct GroupRecords {
  std::vector<GroupMember> members;  // in file order, which is case order
  size_t recordCount = 0;            // the largest identifier + 1; 0 without any identifier
};

// Reads the group file: case by case (groups separated by empty lines), the identifiers of the
// records each case stands for, in file order. Fails on a missing file, a negative identifier,
// more groups than caseCount, or more records than the machine's memory holds as rank values.
// An identifier listed more than once gives a warning appended to warnings, or with
// strictInput the error. With a digest, adds every byte of the file to it.
MaybeError readGroupFile(const std::string& path, size_t caseCount, bool strictInput, GroupRecords& groups,
                         std::vector<std::string>& warnings, ByteDigest* digest = nullptr);

// Fails with the group file's message when it cannot be opened.
MaybeError checkGroupFile(const std::string& groupFile);

}  // namespace velmor
