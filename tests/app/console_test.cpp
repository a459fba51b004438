// The console helpers: the timestamp.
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
