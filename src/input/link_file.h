#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "input/file_digest.h"

namespace velmor {

// Where the link file places the records on the grid.
struct LinkData {
  int32_t gridSize = 1;             // the larger of the header count and the number of records
  int32_t headerCount = 1;          // the file's own cell count: its header's, 1 when it gives none
  std::vector<int32_t> cellIndex{}; // the cell of link record i, in file order
};

// Reads a leading integer: white space skipped, optional sign, digits; no digits give 0, and a
// value beyond 32 bits is held at the nearest bound.
int32_t parseInteger(std::string_view field);

// Reads the header count and, after it, up to gridSize data lines; a data line whose second
// tab-separated field is missing places no record. Fails on a missing file, a negative count, a
// grid beyond the machine's memory, a cell outside the grid, or more records than recordCount.
// Gives a warning (appended to warnings), or with strictInput the error, for records left on
// no cell, lines without a cell index, a cell given more than one record, and a cell count so far
// above the records that the grid is large and almost empty; the last is told before any data
// line is read. With a digest, adds every byte of the file to it, the lines after the last one
// used included.
MaybeError readLinkFile(const std::string& path, size_t recordCount, bool strictInput, LinkData& link,
                        std::vector<std::string>& warnings, ByteDigest* digest = nullptr);

}  // namespace velmor
