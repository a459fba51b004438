#include "output/ranked_list.h"

#include "core/number_format.h"

namespace velmor {

MaybeError createRankedList(OutputFile& file, const std::string& outputPrefix) {
  return createOutputFile(file, outputPrefix + "ranked.txt", "Unable to create output file ");
}

MaybeError writeRankedList(OutputFile& file, const CaseVectors& cases) {
  std::string text = "No\tRank\tRank01\n";
  for (size_t k = 0; k < cases.caseRank.size(); ++k) {
    appendInteger(text, cases.caseNo[k]);
    text += '\t';
    appendInteger(text, cases.caseRank[k]);
    text += '\t';
    appendGeneral(text, cases.caseRank01[k]);
    text += '\n';
    if (text.size() >= textChunk) {
      writeText(file, text);
      text.clear();
    }
  }
  writeText(file, text);
  return closeOutputFile(file);
}

}  // namespace velmor
