#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "input/file_digest.h"
#include "input/input_findings.h"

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

// Does parseInteger read the whole field as it stands: digits after the optional sign, nothing
// but white space after them, and a value within 32 bits?
bool isWholeNumber(std::string_view field);

// The field as a finding shows it: without the white space around it.
std::string_view trimmedField(std::string_view field);

// The finding of an integer field that is not a whole number: what it is ("Cell index") in which
// file ("link file yields_links.txt"), the first one's line, field and value as read, and how
// many lines hold one (0: the one line that can).
FindingReport notWholeReport(std::string_view what, std::string_view file, uint64_t fileLine, std::string_view field,
                             int64_t value, uint64_t count);

// Reads the header count and, after it, up to gridSize data lines; a data line whose second
// tab-separated field is missing places no record. Fails on a missing file, a negative count, a
// grid beyond the machine's memory, a cell outside the grid, or more records than recordCount.
// Gives a warning (appended to warnings), or with strictInput the error, for records left on
// no cell, lines without a cell index, a cell given more than one record, a count or cell that
// is not a whole number (read as parseInteger reads it), and a cell count so far above the
// records that the grid is large and almost empty; the findings of the header line are told
// before any data line is read. With a digest, adds every byte of the file to it, the lines after the last one
// used included.
MaybeError readLinkFile(const std::string& path, size_t recordCount, bool strictInput, LinkData& link,
                        std::vector<std::string>& warnings, ByteDigest* digest = nullptr);

}  // namespace velmor
