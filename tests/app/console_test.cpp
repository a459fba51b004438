// The console helpers: decimal rounding, the fixed pseudo-random sequence and the timestamp.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/console.h"

namespace velmor {
namespace {

struct RoundCase {
  double x;
  int16_t digits;
  double expected;
};

TEST(Console, RoundTo) {
  const RoundCase cases[] = {
      {0.25, 1, 0.3},                // a half goes up
      {-0.25, 1, -0.2},              // truncation toward zero after adding a half
      {2.5, 0, 2.5},                 // zero digits are taken as one
      {2.54, -3, 2.5},               // so are negative digits
      {-1.26, 1, -1.2},
      {-1.24, 1, -1.1},              // -12.4 + 0.5 = -11.9, truncated to -11
      {1.26, 1, 1.3},
      {0.0, 1, 0.0},
      {0.125, 2, 0.13},
      {1.0, 9, 1.0},
      {0.1234567894, 9, 0.123456789},
      {0.1234567896, 9, 0.12345679},
      {0.1234567894, 12, 0.123456789},  // more than nine digits are taken as nine
      {0.1234567896, 12, 0.12345679},
      {0.1234567896, 32767, 0.12345679},
      {15505.0 / 32767.0, 9, 0.473189489},
      {1.0 / 32767.0, 9, 0.000030519},
      {123456.789, 2, 123456.79},
  };
  for (const RoundCase& c : cases) {
    SCOPED_TRACE("roundTo(" + std::to_string(c.x) + ", " + std::to_string(c.digits) + ")");
    EXPECT_EQ(roundTo(c.x, c.digits), c.expected);
  }
}

TEST(Console, RoundToWithTwelveDigitsIsRoundToWithNine) {
  for (int step = -1000; step <= 1000; ++step) {
    const double x = step * 0.001234567891;
    SCOPED_TRACE(x);
    EXPECT_EQ(roundTo(x, 12), roundTo(x, 9));
    EXPECT_EQ(roundTo(x, 0), roundTo(x, 1));
  }
}

// The whole sequence is checked in one test: the generator's state is the process's, and every
// test of this program runs in its own process under CTest.
TEST(Console, RandomUnitFollowsTheMinimalStandardSequence) {
  // The first value: 48271 % 32767 + 1 = 15505, over 32767, to nine decimals.
  EXPECT_EQ(randomUnit(), 0.473189489);

  // The recurrence x(k+1) = 48271 x(k) mod (2^31 - 1) from x(0) = 1, written out here.
  uint64_t state = 48271;
  bool sawOne = false;
  double smallest = 1.0;
  constexpr int drawCount = 1 << 20;
  for (int draw = 1; draw < drawCount; ++draw) {
    state = state * 48271u % 2147483647u;
    const double value = randomUnit();
    const double unit = static_cast<double>(state % 32767u + 1u) / 32767.0;
    if (value != roundTo(unit, 9) || !(value - unit <= 5e-10 && unit - value <= 5e-10)) {
      FAIL() << "draw " << draw << " gave " << value << " for generator value " << state;
    }
    if (!(value > 0.0 && value <= 1.0)) FAIL() << "draw " << draw << " gave " << value << ", outside (0, 1]";
    sawOne = sawOne || value == 1.0;
    smallest = value < smallest ? value : smallest;
  }
  EXPECT_TRUE(sawOne) << "no draw gave exactly 1";
  EXPECT_EQ(smallest, 0.000030519);  // 1 / 32767: never 0
}

// The stamp of one second, as it must look after the text "X".
std::string expectedStamp(std::time_t second) {
  std::tm local{};
  localtime_r(&second, &local);
  std::ostringstream stamp;
  stamp << 'X' << local.tm_year + 1900 << '/' << local.tm_mon + 1 << '/' << local.tm_mday << " at " << local.tm_hour
        << ':' << local.tm_min << ':' << local.tm_sec;
  return stamp.str();
}

// Checks the form "<text>Y/M/D at h:m:s" (the pattern X\d{4}/\d{1,2}/\d{1,2} at \d{1,2}:\d{1,2}:\d{1,2}
// after the text, with no number written with a leading zero) and gives the six numbers, or
// nothing. Written out by hand: std::regex trips a false uninitialised-use warning of the compiler.
std::optional<std::vector<int>> stampFields(std::string_view stamp, std::string_view text) {
  if (stamp.substr(0, text.size()) != text) return std::nullopt;
  stamp.remove_prefix(text.size());
  const std::string_view separators[] = {"/", "/", " at ", ":", ":", ""};
  const size_t widths[] = {4, 2, 2, 2, 2, 2};
  std::vector<int> fields;
  for (size_t field = 0; field < 6; ++field) {
    size_t digits = 0;
    while (digits < stamp.size() && stamp[digits] >= '0' && stamp[digits] <= '9') ++digits;
    if (digits == 0 || (field == 0 ? digits != widths[field] : digits > widths[field])) return std::nullopt;
    if (digits > 1 && stamp[0] == '0') return std::nullopt;
    fields.push_back(std::stoi(std::string(stamp.substr(0, digits))));
    stamp.remove_prefix(digits);
    if (stamp.substr(0, separators[field].size()) != separators[field]) return std::nullopt;
    stamp.remove_prefix(separators[field].size());
  }
  if (!stamp.empty()) return std::nullopt;
  return fields;
}

TEST(Console, StampFieldsRecognisesTheForm) {
  EXPECT_TRUE(stampFields("X2013/3/5 at 9:7:3", "X"));
  EXPECT_TRUE(stampFields("X2024/12/31 at 23:59:0", "X"));
  EXPECT_FALSE(stampFields("X2013/03/5 at 9:7:3", "X"));   // leading zero
  EXPECT_FALSE(stampFields("X2013/3/5 at 9:7:3\n", "X"));  // line end
  EXPECT_FALSE(stampFields("X+2013/3/5 at 9:7:3", "X"));   // plus sign
  EXPECT_FALSE(stampFields("X2013/3/5 at 9:7", "X"));
  EXPECT_FALSE(stampFields("2013/3/5 at 9:7:3", "X"));
}

TEST(Console, PrintTimestamp) {
  std::ostringstream out;
  out.setf(std::ios::showpos);
  const std::time_t before = std::time(nullptr);
  printTimestamp(out, "X");
  const std::time_t after = std::time(nullptr);
  const std::string stamp = out.str();

  const std::optional<std::vector<int>> fields = stampFields(stamp, "X");
  ASSERT_TRUE(fields) << stamp;
  EXPECT_GE((*fields)[1], 1);
  EXPECT_LE((*fields)[1], 12);
  EXPECT_GE((*fields)[2], 1);
  EXPECT_LE((*fields)[2], 31);
  EXPECT_LE((*fields)[3], 23);
  EXPECT_LE((*fields)[4], 59);
  EXPECT_LE((*fields)[5], 60);
  EXPECT_FALSE(out.flags() & std::ios::showpos);

  // The local time of the call itself.
  bool matched = false;
  for (std::time_t second = before; second <= after; ++second) matched = matched || expectedStamp(second) == stamp;
  EXPECT_TRUE(matched) << stamp << " is not the local time " << expectedStamp(before);
}

TEST(Console, PrintTimestampWritesTheTextFirst) {
  for (const char* text : {"\t", " ", ""}) {
    SCOPED_TRACE("text [" + std::string(text) + "]");
    std::ostringstream out;
    printTimestamp(out, text);
    EXPECT_TRUE(stampFields(out.str(), text)) << out.str();
  }
}

}  // namespace
}  // namespace velmor
