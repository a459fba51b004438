/*
 * Formats numbers with std::to_chars into a stack buffer and appends the characters written,
 * independently of the locale.
 */
#include "core/number_format.h"

#include <charconv>

namespace velmor {

void appendInteger(std::string& text, int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

void appendGeneral(std::string& text, double value) {
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
  text.append(digits, result.ptr);
}

void appendFixed(std::string& text, double value) {
  // Without an exponent, large and tiny values get long: 1e300 alone takes 301 characters.
  char digits[512];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
  text.append(digits, result.ptr);
}

}  // namespace velmor
