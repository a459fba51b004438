#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace velmor {

// Where the link file places the records on the grid.
struct LinkData {
  int32_t gridSize = 1;             // the larger of the header count and the number of records
  std::vector<int32_t> cellIndex;   // the cell of link record i, in file order
};

// Reads a leading integer: white space skipped, optional sign, digits; no digits give 0, and a
// value beyond 32 bits is held at the nearest bound.
int32_t parseInteger(std::string_view field);

// Reads the header count and, after it, up to gridSize data lines; a data line whose second
// tab-separated field is missing places no record. Fails on a missing file, a negative count, a
// cell outside the grid, or more records than recordCount.
MaybeError readLinkFile(const std::string& path, size_t recordCount, LinkData& link);

}  // namespace velmor
