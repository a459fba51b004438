// Reading a row of plain decimals in one pass: the values parseToken gives, or a refusal that
// sends the row to the reading token by token.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "input/parse_value.h"
#include "input/plain_row.h"
#include "input/text_lines.h"

namespace velmor {
namespace {

constexpr float unwritten = -123.0f;

// The row as the reading token by token stores it, when every token is a whole number.
bool readByTokens(const std::string& line, char separator, const std::vector<int32_t>& positions,
                  std::vector<float>& row) {
  std::vector<std::string_view> tokens;
  splitTokens(line, separator, tokens);
  if (tokens.size() != positions.size()) return false;
  for (size_t column = 0; column < tokens.size(); ++column) {
    const ParsedValue parsed = parseToken(tokens[column]);
    if (!parsed.isNumber) return false;
    if (positions[column] >= 0) row[static_cast<size_t>(positions[column])] = parsed.value;
  }
  return true;
}

void expectSameBits(const std::vector<float>& row, const std::vector<float>& expected, const std::string& line) {
  for (size_t place = 0; place < row.size(); ++place) {
    EXPECT_EQ(std::signbit(row[place]), std::signbit(expected[place])) << "[" << line << "] place " << place;
    EXPECT_EQ(row[place], expected[place]) << "[" << line << "] place " << place;
  }
}

struct RowCase {
  std::string line;
  bool plain;
  std::vector<float> values;  // the row of three places when plain
};

TEST(ReadPlainRow, ReadsPlainDecimalsAndRefusesAnythingElse) {
  const std::string sixteenDigits = "1234567890123456";
  const std::string fifteenDigits = "123456789012345";
  const RowCase cases[] = {
      {"1\t2.5\t-3", true, {1.0f, 2.5f, -3.0f}},
      {"0.1\t.5\t5.", true, {0.1f, 0.5f, 5.0f}},
      {"-0\t007\t-.25", true, {-0.0f, 7.0f, -0.25f}},
      {"\t\t1\t\t2\t3\t\t", true, {1.0f, 2.0f, 3.0f}},  // runs of separators and ends, as split
      {fifteenDigits + "\t0." + std::string(21, '0') + "1\t1", true, {123456789012345.0f, 1e-22f, 1.0f}},
      {"0." + std::string(22, '0') + "1\t1\t1", false, {}},  // 23 digits after the point
      {sixteenDigits + "\t1\t1", false, {}},
      {"1.23456789012345\t1\t1", true, {1.23456789012345f, 1.0f, 1.0f}},
      {"1.234567890123456\t1\t1", false, {}},
      {"1\t2", false, {}},
      {"1\t2\t3\t4", false, {}},
      {"", false, {}},
      {"1\t1e3\t3", false, {}},
      {"1\t+3\t3", false, {}},
      {"1\tnan\t3", false, {}},
      {"1\t2.5.1\t3", false, {}},
      {"1\t-\t3", false, {}},
      {"1\t.\t3", false, {}},
      {"1\t-.\t3", false, {}},
      {"1\t--3\t3", false, {}},
      {"1\t3 \t3", false, {}},
      {"1\t3\r\t3", false, {}},
      {"1\t2\t3x", false, {}},
  };
  const std::vector<int32_t> positions = {0, 1, 2};
  for (const RowCase& c : cases) {
    std::vector<float> row(3, unwritten);
    const bool plain = readPlainRow(c.line, '\t', positions, row.data());
    EXPECT_EQ(plain, c.plain) << "[" << c.line << "]";
    if (!plain || !c.plain) continue;
    expectSameBits(row, c.values, c.line);
    std::vector<float> byTokens(3, unwritten);
    ASSERT_TRUE(readByTokens(c.line, '\t', positions, byTokens)) << "[" << c.line << "]";
    expectSameBits(row, byTokens, c.line);
  }
}

TEST(ReadPlainRow, StoresKeptColumnsAtTheirPlacesAndSkipsDroppedOnes) {
  std::vector<float> row(3, unwritten);
  ASSERT_TRUE(readPlainRow("9,1,8,2,3", ',', {-1, 0, -1, 1, 2}, row.data()));
  EXPECT_EQ(row, (std::vector<float>{1.0f, 2.0f, 3.0f}));
  // A dropped column is still a token, and must be plain too.
  EXPECT_FALSE(readPlainRow("x,1,8,2,3", ',', {-1, 0, -1, 1, 2}, row.data()));
}

// Random rows against splitting and parsing token by token: whenever every token is a plain
// decimal and their number fits, the one-pass reading must accept the row and give the same
// bits; otherwise it must refuse it.
TEST(ReadPlainRow, AgreesWithTheReadingTokenByToken) {
  const std::vector<std::string> pieces = {"0", "1", "7", "12", "-", ".", "9", "5", "3", "e", "+", "x", " ", "00"};
  std::mt19937 random(11);
  int accepted = 0;
  for (int index = 0; index < 20000; ++index) {
    const size_t columns = 1 + random() % 4;
    const size_t tokenCount = columns + (random() % 8 == 0 ? 1 : 0) - (random() % 8 == 0 ? 1 : 0);
    std::string line;
    for (size_t token = 0; token < tokenCount; ++token) {
      if (token > 0 || random() % 8 == 0) line += random() % 6 == 0 ? "\t\t" : "\t";
      std::string text;
      if (random() % 4 == 0) text += '-';
      text += std::to_string(random() % 100000);
      if (random() % 2 == 0) text += "." + std::to_string(random() % 100000);
      if (random() % 10 == 0) text.insert(random() % (text.size() + 1), pieces[random() % pieces.size()]);
      line += text;
    }
    std::vector<int32_t> positions(columns);
    for (size_t column = 0; column < columns; ++column) positions[column] = static_cast<int32_t>(column);
    std::vector<float> byTokens(columns, unwritten);
    // Numbers with an exponent, a plus sign or white space are whole numbers, but not plain.
    const bool expected = readByTokens(line, '\t', positions, byTokens) &&
                          line.find_first_of("e+ ") == std::string::npos;
    std::vector<float> row(columns, unwritten);
    const bool got = readPlainRow(line, '\t', positions, row.data());
    ASSERT_EQ(got, expected) << "[" << line << "]";
    if (got) {
      ++accepted;
      expectSameBits(row, byTokens, line);
    }
  }
  EXPECT_GT(accepted, 10000);
}

}  // namespace
}  // namespace velmor
