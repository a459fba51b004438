#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"

namespace velmor {

// A result file being written. It is written under a temporary name in the same folder through
// a large buffer and gets its final name only once it is complete, flushed to disk and closed
// without error; until then an earlier file of that name stays untouched. A file that is
// dropped, or still open when its owner goes away, leaves nothing behind.
struct OutputFile {
  std::string name;           // the final name
  std::string temporaryName;  // where it is written until it is complete
  std::FILE* stream = nullptr;
  bool filledByPath = false;  // written by another writer through temporaryName
  std::string companionName;  // a file that writer may leave beside temporaryName, removed with it

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();
};

// Creates the file under a temporary name next to name; on failure gives createMessage
// followed by the final name.
MaybeError createOutputFile(OutputFile& file, const std::string& name, std::string_view createMessage);

inline void writeText(OutputFile& file, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), file.stream);
}

// Creates the temporary file for a writer that fills it by its path (file.temporaryName), such
// as a library that opens files itself; commitOutputFiles then syncs it to disk and gives it
// its final name. A writer that keeps work of its own in temporaryName + companionSuffix (GDAL's
// overviews while it builds a GeoTIFF) has that file removed along with the temporary one, by a
// signal too.
MaybeError reserveOutputFile(OutputFile& file, const std::string& name, std::string_view createMessage,
                             std::string_view companionSuffix = {});

// Flushes, syncs and closes the file, still under its temporary name. A write or close failure
// gives "Unable to write output file " followed by the name, and removes the temporary file.
MaybeError closeOutputFile(OutputFile& file);

// Closes the files that are still open and syncs those filled by their path; only when all of
// them were written without error and no final name is taken by a folder are they ready for
// renameOutputFiles. Otherwise removes them all and gives the first failure. Files without a
// temporary name are passed over, here and below.
MaybeError finishOutputFiles(std::span<OutputFile* const> files);

// Gives each finished file in turn its final name, replacing any file of that name; when a rename
// fails, the files not yet renamed are removed and the failure is given.
MaybeError renameOutputFiles(std::span<OutputFile* const> files);

// Both of the above.
MaybeError commitOutputFiles(std::span<OutputFile* const> files);

inline MaybeError commitOutputFiles(std::initializer_list<OutputFile*> files) {
  return commitOutputFiles(std::span<OutputFile* const>(files.begin(), files.size()));
}

// Closes the file without checking and removes it, after another failure.
void abandonOutputFile(OutputFile& file);

// Removes the temporary files still being written when SIGINT, SIGTERM or SIGHUP ends the run.
void removeTemporaryFilesOnSignals();

// Adds a file of the run's own to those a signal removes, or takes it off again.
void removeOnSignals(const std::string& path);
void keepOnSignals(const std::string& path);

// How much formatted text writers gather before handing it to the stream.
inline constexpr size_t textChunk = size_t{1} << 16;

}  // namespace velmor
