/*
 * Opens the link file and, in the layout that has one, the group file as a check, and in a
 * separate step reads them in the opposite order, because the group file gives the record count
 * that bounds the link file.
 */
#include "input/link_inputs.h"

#include "input/text_lines.h"

namespace velmor {

MaybeError checkLinkInputs(InputLayout inputLayout, const std::string& linkFile, const std::string& groupFile) {
  LineReader reader;
  if (!reader.open(linkFile)) return Error{"Unable to open link file " + linkFile};
  if (inputLayout.hasGroupFile()) return checkGroupFile(groupFile);
  return std::nullopt;
}

MaybeError readLinkInputs(InputLayout inputLayout, size_t caseCount, const std::string& linkFile,
                          const std::string& groupFile, bool strictInput, LinkInputs& inputs,
                          std::vector<std::string>& warnings, ByteDigest* linkDigest, ByteDigest* groupDigest) {
  // Without a group file each case counts as one record.
  size_t recordCount = caseCount;
  if (inputLayout.hasGroupFile()) {
    if (MaybeError error = readGroupFile(groupFile, caseCount, strictInput, inputs.groups, warnings, groupDigest)) {
      return error;
    }
    recordCount = inputs.groups.recordCount;
  }
  return readLinkFile(linkFile, recordCount, strictInput, inputs.link, warnings, linkDigest);
}

}  // namespace velmor
