#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/run_settings.h"
#include "input/group_file.h"
#include "input/link_file.h"

namespace velmor {

// What the linking phase takes from the link and group files.
struct LinkInputs {
  GroupRecords groups;  // layout 1 only
  LinkData link;
};

// Opens the link file and, in layout 1, the group file, as a check before they are announced:
// fails with "Unable to open link file " and the path, or the group file's message. Reads nothing.
MaybeError checkLinkInputs(InputLayout inputLayout, const std::string& linkFile, const std::string& groupFile);

// Reads and checks the group file (layout 1, giving the number of records) and then the link file,
// before the ranking, so that no result file is created for a run that cannot finish. Prints
// nothing and creates no file. Doubtful input gives warnings appended to warnings, or with
// strictInput the error. A digest given for a file takes every byte of it from the same read.
MaybeError readLinkInputs(InputLayout inputLayout, size_t caseCount, const std::string& linkFile,
                          const std::string& groupFile, bool strictInput, LinkInputs& inputs,
                          std::vector<std::string>& warnings, ByteDigest* linkDigest = nullptr,
                          ByteDigest* groupDigest = nullptr);

}  // namespace velmor
