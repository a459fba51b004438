#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/error.h"

namespace velmor {

// A result file being written through a large buffer. Every write is checked when the file is
// finished, so a full disk is reported instead of leaving a short file that looks complete.
struct OutputFile {
  std::string name;
  std::FILE* stream = nullptr;
};

// Creates (or truncates) the file; on failure gives createMessage followed by the name.
MaybeError createOutputFile(OutputFile& file, const std::string& name, std::string_view createMessage);

inline void writeText(OutputFile& file, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), file.stream);
}

// Flushes and closes the file; a write or close failure gives "Unable to write output file "
// followed by the name.
MaybeError finishOutputFile(OutputFile& file);

// Closes the file without checking, after another failure.
void abandonOutputFile(OutputFile& file);

// How much formatted text writers gather before handing it to the stream.
inline constexpr size_t textChunk = size_t{1} << 16;

// Appends the integer in plain decimal.
void appendInteger(std::string& text, int64_t value);

// Appends the value in the stream default format: six significant digits, general notation.
void appendGeneral(std::string& text, double value);

}  // namespace velmor
