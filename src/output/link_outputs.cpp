#include "output/link_outputs.h"

#include "output/link_file.h"
#include "output/rank_files.h"
#include "output/record_rank.h"

namespace velmor {

MaybeError linkOutputs(int32_t inputLayout, std::vector<float> caseRank01, const std::string& outputPrefix,
                       const std::string& linkFile, const std::string& groupFile, std::ostream& out) {
  out << std::endl << "Linking the outputs... " << std::endl;
  std::vector<float> recordRank;
  if (MaybeError error = buildRecordRank(inputLayout, std::move(caseRank01), groupFile, out, recordRank)) {
    return error;
  }
  LinkData link;
  if (MaybeError error = readLinkFile(linkFile, recordRank.size(), link)) return error;

  std::vector<float> rankGrid(static_cast<size_t>(link.gridSize), noDataValue);
  for (size_t record = 0; record < link.cellIndex.size(); ++record) {
    rankGrid[static_cast<size_t>(link.cellIndex[record])] = recordRank[record];
  }
  return writeRankFiles(rankGrid, outputPrefix);
}

}  // namespace velmor
