#include "input/parse_value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/single_precision.h"

namespace velmor {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

float parseValue(std::string_view token) {
  size_t position = 0;
  while (position < token.size() && isSpace(token[position])) ++position;
  bool negative = false;
  if (position < token.size() && (token[position] == '+' || token[position] == '-')) {
    negative = token[position] == '-';
    ++position;
  }
  const std::string_view number = token.substr(position);
  const bool startsNumber = !number.empty() && (isDigit(number[0]) ||
                                                (number[0] == '.' && number.size() > 1 && isDigit(number[1])));
  if (!startsNumber) return 0.0f;

  double magnitude = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), magnitude,
                                            std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Over- or underflow of double: the C library tells which.
    const std::string copy(number.data(), static_cast<size_t>(end - number.data()));
    magnitude = std::strtod(copy.c_str(), nullptr);
  }
  const float value = toSingle(magnitude);
  return negative ? -value : value;
}

}  // namespace velmor
