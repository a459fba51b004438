#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/thread_pool.h"
#include "output/output_file.h"

namespace velmor {

// Lines formatted at once by one worker: about a megabyte of text in the result files.
inline constexpr size_t linesPerPart = size_t{1} << 15;

// Writes count lines to file in order, formatted a part at a time on the workers, a few parts per
// worker between two writes: format(text, begin, end) appends lines [begin, end) to text.
template <typename Format>
void writeLinesInParts(OutputFile& file, ThreadPool& workers, size_t count, const Format& format) {
  const size_t partsPerRound = partsPerWorker * workers.workerCount();
  std::vector<std::string> texts(partsPerRound);
  for (size_t roundStart = 0; roundStart < count; roundStart += partsPerRound * linesPerPart) {
    const size_t roundEnd = std::min(count, roundStart + partsPerRound * linesPerPart);
    const size_t parts = (roundEnd - roundStart + linesPerPart - 1) / linesPerPart;
    auto formatPart = [&](size_t part) {
      const size_t begin = roundStart + part * linesPerPart;
      texts[part].clear();
      format(texts[part], begin, std::min(roundEnd, begin + linesPerPart));
    };
    workers.run(parts, formatPart);
    for (size_t part = 0; part < parts; ++part) writeText(file, texts[part]);
  }
}

}  // namespace velmor
