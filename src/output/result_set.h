#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "output/output_file.h"
#include "output/prefix_lock.h"

namespace velmor {

// The files a run may write, in the order they take their final names. The ranked list comes
// last: a ranked list of this run means that the whole set is this run's.
enum class ResultFile : size_t {
  rankGrid,
  rankText,
  gridHeader,
  gridProjection,
  map,
  mapWorldFile,
  mapAuxiliary,
  geoTiff,
  rankStyle,
  levelGeoTiff,
  report,
  rankedList,
};

inline constexpr size_t resultFileCount = 12;

struct ResultFileKind {
  std::string_view suffix;         // appended to the output prefix; empty for the report, named by --report
  std::string_view createMessage;  // the error when it cannot be created, followed by its name
  bool describesAnother = false;   // a side file that places or describes the file before it of its group
};

inline constexpr std::array<ResultFileKind, resultFileCount> resultFileKinds{{
    {"rank", "Unable to create output grid "},
    {"rank.txt", "Unable to create output text file "},
    {"rank.hdr", "Unable to create output header ", true},
    {"rank.prj", "Unable to create output header ", true},
    {"rank.png", "Unable to create output map "},
    {"rank.pgw", "Unable to create output map ", true},
    {"rank.png.aux.xml", "Unable to create output map ", true},
    {"rank.tif", "Unable to create output raster "},
    {"rank.qml", "Unable to create output style ", true},
    {"level.tif", "Unable to create output raster "},
    {"", "Unable to create report file "},
    {"ranked.txt", "Unable to create output file "},
}};

// The results of one run: each file written under a temporary name, the set taking its final
// names together once all is written. Until then an earlier run's results stay whole; a run that
// fails or is ended by a signal leaves them so, and no temporary file.
struct ResultSet {
  std::string outputPrefix{};
  std::string reportName{};  // --report, or empty
  PrefixLock lock{};         // released after the files are gone
  std::array<OutputFile, resultFileCount> files{};
};

// Takes the lock of the output prefix; fails when another run holds it.
MaybeError lockResultSet(ResultSet& results);

std::string resultFileName(const ResultSet& results, ResultFile file);

inline OutputFile& resultFile(ResultSet& results, ResultFile file) {
  return results.files[static_cast<size_t>(file)];
}

// Creates the file under its temporary name, for writing through its stream.
MaybeError createResultFile(ResultSet& results, ResultFile file);

// Creates the temporary file for a writer that fills it by its path (reserveOutputFile).
MaybeError reserveResultFile(ResultSet& results, ResultFile file, std::string_view companionSuffix = {});

// The final names of the files this run writes, in the set's order.
std::vector<std::string> resultFileNames(const ResultSet& results);

// Closes every file and, when all were written, removes the side files of an earlier run that
// would describe a file this run replaces but does not write itself (a coordinate system the new
// grid does not have), then gives every file its final name in the set's order.
MaybeError commitResultSet(ResultSet& results);

}  // namespace velmor
