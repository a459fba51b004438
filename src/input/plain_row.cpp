/*
 * Reads one table row of plain decimals in a single walk over its characters, gathering each
 * token's digits into an integer and scaling it by the number of decimals, and gives up at the
 * first character that does not fit.
 */
#include "input/plain_row.h"

#include "input/number_text.h"
#include "input/parse_value.h"

namespace velmor {

bool readPlainRow(std::string_view line, char separator, const std::vector<int32_t>& positions, float* row) {
  // 10^15: the first integer of 16 significant digits.
  constexpr uint64_t digitsLimit = 1'000'000'000'000'000;
  // The highest power in exactPowersOfTen, which fractionDigits indexes; zeros after the point
  // leave digits at 0, so digitsLimit alone would not stop a long run of them.
  constexpr int fractionLimit = 22;
  const char* position = line.data();
  const char* const end = position + line.size();
  for (const int32_t place : positions) {
    while (position < end && *position == separator) ++position;
    if (position == end) return false;  // fewer tokens than columns
    const bool negative = *position == '-';
    position += negative ? 1 : 0;
    const char* const numberStart = position;
    uint64_t digits = 0;
    for (; position < end && isDigit(*position); ++position) {
      digits = digits * 10 + static_cast<uint64_t>(*position - '0');
      if (digits >= digitsLimit) return false;
    }
    int fractionDigits = 0;
    bool point = false;
    if (position < end && *position == '.') {
      point = true;
      for (++position; position < end && isDigit(*position); ++position) {
        digits = digits * 10 + static_cast<uint64_t>(*position - '0');
        if (digits >= digitsLimit || ++fractionDigits > fractionLimit) return false;
      }
    }
    // At least one digit, and nothing else in the token.
    if (position - numberStart == (point ? 1 : 0)) return false;
    if (position < end && *position != separator) return false;
    // A skipped column's token has been checked like the others, so a malformed one still gives
    // false.
    if (place >= 0) {
      const float value = plainDecimalValue(digits, fractionDigits);
      // For -12.50 digits is 1250 and fractionDigits 2, giving 12.5, which is negated here.
      row[place] = negative ? -value : value;
    }
  }
  while (position < end && *position == separator) ++position;
  return position == end;  // more tokens than columns otherwise
}

}  // namespace velmor
