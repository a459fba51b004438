#include "input/parse_value.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/single_precision.h"
#include "input/number_text.h"

namespace velmor {
namespace {

// The common plain decimal (digits, an optional point and digits, no exponent, at most 15
// significant digits), read exactly. Empty for any other form; otherwise also where the number
// ends.
struct PlainDecimal {
  float value;
  size_t length;
};

std::optional<PlainDecimal> parsePlainDecimal(std::string_view number) {
  uint64_t digits = 0;
  int digitCount = 0;
  int fractionDigits = 0;
  bool point = false;
  size_t position = 0;
  for (; position < number.size(); ++position) {
    const char c = number[position];
    if (isDigit(c)) {
      if (digits != 0 || c != '0') ++digitCount;
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      fractionDigits += point ? 1 : 0;
      if (digitCount > 15 || fractionDigits > 22) return std::nullopt;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (position < number.size() && (number[position] == 'e' || number[position] == 'E')) return std::nullopt;
  return PlainDecimal{plainDecimalValue(digits, fractionDigits), position};
}

// True when nothing but white space follows the number's first length characters.
bool endsWithNumber(std::string_view number, size_t length) {
  if (length == number.size()) return true;  // the common case, decided without a loop
  for (; length < number.size(); ++length) {
    if (!isWhiteSpace(number[length])) return false;
  }
  return true;
}

}  // namespace

ParsedValue detail::parseTokenInFull(std::string_view token) {
  const auto [negative, number] = splitFieldSign(token);
  const bool startsNumber = !number.empty() && (isDigit(number[0]) ||
                                                (number[0] == '.' && number.size() > 1 && isDigit(number[1])));
  if (!startsNumber) return ParsedValue{0.0f, false};

  if (const std::optional<PlainDecimal> plain = parsePlainDecimal(number)) {
    const float value = plain->value;  // at most 1e15: always within the float range
    return ParsedValue{negative ? -value : value, endsWithNumber(number, plain->length)};
  }
  double magnitude = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), magnitude,
                                            std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Over- or underflow of double: the C library tells which.
    const std::string copy(number.data(), static_cast<size_t>(end - number.data()));
    magnitude = std::strtod(copy.c_str(), nullptr);
  }
  const float value = toSingle(magnitude);
  return ParsedValue{negative ? -value : value, endsWithNumber(number, static_cast<size_t>(end - number.data()))};
}

}  // namespace velmor
