#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmor {

// Reads a table row of plain decimals in one pass, without splitting it into tokens first: a
// row of exactly positions.size() tokens (split as splitTokens splits), each an optional minus
// sign and then digits with an optional point, at most 15 significant digits. Stores each
// token's value, the one parseToken gives, at row[positions[column]], and skips the columns
// whose position is negative. False, with the row perhaps partly written, for any other row,
// which the caller then reads token by token.
bool readPlainRow(std::string_view line, char separator, const std::vector<int32_t>& positions, float* row);

}  // namespace velmor
