#include "output/grid_header.h"

#include <charconv>

#include "output/output_file.h"
#include "output/rank_files.h"

namespace velmor {
namespace {

// The shortest decimal that reads back as the same double, without an exponent.
void appendCoordinate(std::string& text, double value) {
  char digits[512];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
  text.append(digits, result.ptr);
}

void appendLine(std::string& text, const char* key, int64_t value) {
  text += key;
  text += ' ';
  appendInteger(text, value);
  text += '\n';
}

void appendLine(std::string& text, const char* key, const char* value) {
  text += key;
  text += ' ';
  text += value;
  text += '\n';
}

void appendCoordinateLine(std::string& text, const char* key, double value) {
  text += key;
  text += ' ';
  appendCoordinate(text, value);
  text += '\n';
}

}  // namespace

std::string gridHeaderText(int32_t rowCount, const RankMapSettings& settings) {
  std::string text;
  appendLine(text, "NROWS", rowCount);
  appendLine(text, "NCOLS", settings.gridColumns);
  appendLine(text, "NBANDS", 1);
  appendLine(text, "NBITS", 32);
  appendLine(text, "PIXELTYPE", "FLOAT");
  appendLine(text, "BYTEORDER", "I");  // Intel order: little-endian, as the grid is written
  appendLine(text, "LAYOUT", "BIL");
  appendLine(text, "NODATA", static_cast<int64_t>(noDataValue));
  if (settings.cellSize && settings.origin) {
    // The header places the centre of the upper-left cell; rows run downwards (south).
    const double half = *settings.cellSize / 2;
    appendCoordinateLine(text, "ULXMAP", settings.origin->x + half);
    appendCoordinateLine(text, "ULYMAP", settings.origin->y - half);
    appendCoordinateLine(text, "XDIM", *settings.cellSize);
    appendCoordinateLine(text, "YDIM", *settings.cellSize);
  }
  return text;
}

MaybeError writeGridHeader(int32_t rowCount, const RankMapSettings& settings, const std::string& outputPrefix) {
  OutputFile header;
  if (MaybeError error = createOutputFile(header, outputPrefix + "rank.hdr", "Unable to create output header ")) {
    return error;
  }
  writeText(header, gridHeaderText(rowCount, settings));
  return commitOutputFiles({&header});
}

}  // namespace velmor
