/*
 * Formats the case vectors as tab-separated lines on a thread pool and closes the file, whose
 * result carries any write failure.
 */
#include "output/ranked_list.h"

#include "core/number_format.h"
#include "core/thread_pool.h"
#include "output/lines_in_parts.h"

namespace velmor {

MaybeError writeRankedList(OutputFile& file, const CaseVectors& cases, unsigned threadCount) {
  writeText(file, "No\tRank\tRank01\n");
  ThreadPool workers(threadCount);
  // The length of caseRank sets the line count, so caseNo and caseRank01 must be at least as long.
  writeLinesInParts(file, workers, cases.caseRank.size(), [&cases](std::string& text, size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) {
      appendInteger(text, cases.caseNo[k]);
      text += '\t';
      appendInteger(text, cases.caseRank[k]);
      text += '\t';
      appendGeneral(text, cases.caseRank01[k]);
      text += '\n';
    }
  });
  return closeOutputFile(file);
}

}  // namespace velmor
