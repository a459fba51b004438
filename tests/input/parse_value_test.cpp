// Reading the leading decimal number of a token into single precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <limits>
#include <string>

#include "input/parse_value.h"

namespace velmor {
namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float largest = std::numeric_limits<float>::max();

struct ValueCase {
  std::string token;
  float expected;  // compared exactly, infinities and the sign of zero included
};

TEST(ParseValue, Table) {
  // A sign counts only when a number follows: -0 and -1e-400 give negative zero, but - and
  // -infinity give plain 0. An exponent without digits is dropped, so 1e+ is 1. 16777217 is 2^24 +
  // 1, halfway between two floats, and rounds to the even 16777216. 1e-45 is above half the
  // smallest subnormal of about 1.4e-45 and rounds up to it, while 1e-46 rounds to 0.
  const ValueCase cases[] = {
      // Plain numbers.
      {"0", 0.0f},
      {"7", 7.0f},
      {"-2.5", -2.5f},
      {"1e3", 1000.0f},
      {"1E3", 1000.0f},
      {"1.5e+2", 150.0f},
      {"25e-1", 2.5f},
      {"-.5", -0.5f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"+3", 3.0f},
      {"007", 7.0f},
      {"-0", -0.0f},
      {"0.1", 0.1f},
      {"1.00000001", 1.0f},  // rounds to the same single-precision value as 1
      {"16777217", 16777216.0f},
      // Leading white space is skipped.
      {" 7", 7.0f},
      {"\t-7", -7.0f},
      {"  \t 1e1", 10.0f},
      // The leading number counts and the rest is ignored.
      {"12abc", 12.0f},
      {"1e", 1.0f},
      {"1e+", 1.0f},
      {"1e-x", 1.0f},
      {"2.5.1", 2.5f},
      {"1,5", 1.0f},
      {"3 4", 3.0f},
      {"0x10", 0.0f},
      {"4\r", 4.0f},
      // No leading number gives 0.
      {"", 0.0f},
      {"abc", 0.0f},
      {".", 0.0f},
      {"-", 0.0f},
      {"+", 0.0f},
      {"-.", 0.0f},
      {".e1", 0.0f},
      {"e5", 0.0f},
      {"+-3", 0.0f},
      {"--3", 0.0f},
      {"- 3", 0.0f},
      {"inf", 0.0f},
      {"-infinity", 0.0f},
      {"nan", 0.0f},
      {"NaN", 0.0f},
      // The edges of single precision.
      {"3.4e38", 3.4e38f},
      {"-3.4e38", -3.4e38f},
      {"3.4028235e38", largest},
      {"3.40282356e38", largest},  // just below halfway to the next power of two
      {"3.4028236e38", infinity},  // beyond halfway: rounds to infinity
      {"1e39", infinity},
      {"-1e39", -infinity},
      {"1e400", infinity},
      {"-1e400", -infinity},
      {"1e400abc", infinity},
      {"1e-400", 0.0f},
      {"-1e-400", -0.0f},
      {"1e-46", 0.0f},
      {"1e-45", std::numeric_limits<float>::denorm_min()},
      {"1.17549435e-38", std::numeric_limits<float>::min()},
      {"0." + std::string(400, '0') + "1", 0.0f},
      {"1" + std::string(40, '0'), infinity},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE("token [" + c.token + "]");
    const float value = parseValue(c.token);
    EXPECT_FALSE(std::isnan(value));
    EXPECT_EQ(value, c.expected);
    // EXPECT_EQ takes 0.0f and -0.0f as equal, so the sign is checked on its own.
    EXPECT_EQ(std::signbit(value), std::signbit(c.expected));
  }
}

struct WholeNumberCase {
  std::string token;
  // Whether the token is one number with at most white space around it. Range does not matter:
  // 1e39 is a number though its value is infinity.
  bool isNumber;
};

TEST(ParseToken, TellsWhetherTheTokenIsANumberAndNothingElse) {
  const WholeNumberCase cases[] = {
      {"7", true},        {"-2.5", true},    {"1e3", true},      {"1.5e+2", true},   {".5", true},
      {"5.", true},       {"+3", true},      {" 7", true},       {"7 ", true},       {"\t7\t", true},
      {"1e39", true},     {"1e-400", true},  {"1" + std::string(40, '0'), true},
      {"0." + std::string(30, '0') + "1", true},
      {"", false},        {"nan", false},    {"inf", false},     {"NA", false},      {"abc", false},
      {"-", false},       {".", false},      {"12abc", false},   {"1,5", false},     {"0x10", false},
      {"1e", false},      {"1e+", false},    {"2.5.1", false},   {"3 4", false},     {"1e400abc", false},
      {"1.5e3x", false},  {"1,5,3", false},
  };
  for (const WholeNumberCase& c : cases) {
    const ParsedValue parsed = parseToken(c.token);
    EXPECT_EQ(parsed.isNumber, c.isNumber) << "token [" << c.token << "]";
    // The value does not depend on isNumber: 12abc is no number but still gives 12, as parseValue
    // does.
    EXPECT_EQ(parsed.value, parseValue(c.token)) << "token [" << c.token << "]";
  }
}

TEST(ParseValue, ReadsOnlyTheViewedCharacters) {
  const std::string line = "12\t34";
  EXPECT_EQ(parseValue(std::string_view(line).substr(0, 1)), 1.0f);
  EXPECT_EQ(parseValue(std::string_view(line).substr(3, 1)), 3.0f);
  // Of 1e50 only 1e5 is viewed. A parse running on to the terminating zero of the string would
  // read 1e50, which is infinity in single precision.
  const std::string exponent = "1e50";
  EXPECT_EQ(parseValue(std::string_view(exponent).substr(0, 3)), 1e5f);
}

}  // namespace
}  // namespace velmor

namespace velmor {
namespace {

// Plain decimals take a shortcut; it must round exactly as the C library's full parse does.
TEST(ParseValue, PlainDecimalsRoundAsTheFullParse) {
  // The C++ standard fixes the sequence for a given seed, so each run tests the same texts.
  std::mt19937_64 random(5);
  for (int index = 0; index < 200000; ++index) {
    const int integerDigits = static_cast<int>(random() % 9);
    const int fractionDigits = static_cast<int>(random() % 12);
    // Takes up to integerDigits + 1 characters, so 1 to 9 digits and never an empty integer part.
    // With up to 11 digits after the point a text can have 20, more than the 15 a double is sure
    // to hold.
    std::string text = std::to_string(random() % 1000000000ULL).substr(0, static_cast<size_t>(integerDigits) + 1);
    if (fractionDigits > 0) {
      text += '.';
      for (int digit = 0; digit < fractionDigits; ++digit) text += static_cast<char>('0' + random() % 10);
    }
    // The expected value is rounded twice, to double and then to float. strtof rounds once and can
    // differ in the last bit, so it could not stand in here.
    const auto expected = static_cast<float>(std::strtod(text.c_str(), nullptr));
    ASSERT_EQ(parseValue(text), expected) << text;
  }
}

}  // namespace
}  // namespace velmor
