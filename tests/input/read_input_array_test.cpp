// The input phase for an array: the rows a table of the same values gives, and the values that
// are not finite.
#include "input/read_input_array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/random_tables.h"
#include "support/scratch_folder.h"

namespace velmor {
namespace {

using velmor::testing::makeRandomTable;
using velmor::testing::RandomTable;
using velmor::testing::ScratchFolder;

// The table's values row after row, as an array holds them.
std::vector<float> caseMajor(const RandomTable& table) {
  // Turns the [column][case] storage around: columns {1, 2} and {3, 4} become 1, 3, 2, 4.
  std::vector<float> values;
  for (int32_t c = 0; c < table.caseCount; ++c) {
    for (const std::vector<float>& column : table.values) values.push_back(column[static_cast<size_t>(c)]);
  }
  return values;
}

// The table as the program reads it: tab-separated under a header, each value exact.
std::string tableText(const RandomTable& table) {
  std::string text;
  // The tab goes before each name but the first, so the header has no empty token at its end.
  for (size_t m = 0; m < table.values.size(); ++m) text += (m == 0 ? "P" : "\tP") + std::to_string(m);
  text += '\n';
  for (int32_t c = 0; c < table.caseCount; ++c) {
    for (size_t m = 0; m < table.values.size(); ++m) {
      char digits[32];
      // Nine significant digits are enough to bring any float back bit for bit, which the exact
      // comparison of the rows relies on. The longest result, such as -1.17549435e-38, fits well
      // within 32 characters.
      std::snprintf(digits, sizeof digits, "%.9g", static_cast<double>(table.values[m][static_cast<size_t>(c)]));
      text += (m == 0 ? "" : "\t") + std::string(digits);
    }
    text += '\n';
  }
  return text;
}

TEST(ReadInputArray, GivesTheRowsOfTheTableOfTheSameValues) {
  ScratchFolder folder;
  // One generator with a fixed seed runs through the whole loop, so a table depends on the draws
  // made for those before it.
  std::mt19937 random(17);
  for (int index = 0; index < 60; ++index) {
    const RandomTable table = makeRandomTable(random);
    if (table.values.empty()) continue;  // a table has at least one column
    RunSettings settings;
    // Goes through orders 1 to 4 in turn: index 3 gives order 4 and index 4 gives order 1 again.
    // Order 4 matters because its rows also hold room for weighted values.
    settings.order.number = 1 + index % 4;
    SCOPED_TRACE("table " + std::to_string(index) + ", order " + std::to_string(settings.order.number));
    InputTable fromText;
    std::ostringstream out;
    std::vector<std::string> warnings;
    const std::string path = folder.write("table.txt", tableText(table));
    // A MaybeError is true when it holds an error, so ASSERT_FALSE means the table was read.
    ASSERT_FALSE(readInputTable(path, settings, out, fromText, warnings, 2));

    const std::vector<float> values = caseMajor(table);
    InputTable fromArray;
    // The array is handed over as a pointer with its case count and column count, so the vector
    // has to outlive the call.
    ASSERT_FALSE(readInputArray({values.data(), static_cast<size_t>(table.caseCount), table.values.size()}, settings,
                                fromArray, 2));
    EXPECT_EQ(fromArray.caseCount, fromText.caseCount);
    EXPECT_EQ(fromArray.variableCount, fromText.variableCount);
    EXPECT_EQ(fromArray.rows.stride, fromText.rows.stride);
    EXPECT_EQ(fromArray.rows.weighted, fromText.rows.weighted);
    // Compares the whole storage, padding up to the stride included. EXPECT_TRUE keeps a failure
    // from printing both arrays in full.
    EXPECT_TRUE(fromArray.rows.data == fromText.rows.data);
  }
}

struct NotFiniteCase {
  const char* name;
  std::vector<float> values;  // 3 cases of 2 columns
  const char* message;
};

// Messages count cases and columns from 0, and the first bad value in case-major order wins. With
// two columns, the value at index k is case k / 2, column k % 2: the nan at index 3 is case 1,
// column 1.
TEST(ReadInputArray, TheFirstValueNotFiniteIsTheError) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const NotFiniteCase cases[] = {
      {"in a kept column", {1, 2, 3, nan, 5, 6}, "Value out of range in the array at case 1, column 1: nan"},
      {"row by row", {1, 2, 3, 4, -inf, nan}, "Value out of range in the array at case 2, column 0: -inf"},
      {"in a column the screening drops", {1, inf, 2, inf, 3, inf}, "Value out of range in the array at case 0, column 1: inf"},
      {"before a later one in case 0", {1, 2, inf, 4, 5, inf}, "Value out of range in the array at case 1, column 0: inf"},
  };
  for (const NotFiniteCase& bad : cases) {
    for (const unsigned threadCount : {1u, 2u}) {  // two workers take a part of one case each
      InputTable table;
      const MaybeError error = readInputArray({bad.values.data(), 3, 2}, RunSettings{}, table, threadCount);
      // Stops here if there is no error, because the next line reads the message through it.
      ASSERT_TRUE(error) << bad.name;
      EXPECT_EQ(error->message, bad.message) << bad.name << ", " << threadCount << " workers";
    }
  }
}

}  // namespace
}  // namespace velmor
