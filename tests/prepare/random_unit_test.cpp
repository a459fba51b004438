// Decimal rounding and the fixed pseudo-random sequence of the noise transforms.
#include "prepare/random_unit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

namespace velmor {
namespace {

struct RoundCase {
  double x;
  int16_t digits;
  double expected;
};

TEST(RandomUnit, RoundTo) {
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

TEST(RandomUnit, RoundToWithTwelveDigitsIsRoundToWithNine) {
  for (int step = -1000; step <= 1000; ++step) {
    const double x = step * 0.001234567891;
    SCOPED_TRACE(x);
    EXPECT_EQ(roundTo(x, 12), roundTo(x, 9));
    EXPECT_EQ(roundTo(x, 0), roundTo(x, 1));
  }
}

// The whole sequence is checked in one test: the generator's state is the process's, and every
// test of this program runs in its own process under CTest.
TEST(RandomUnit, RandomUnitFollowsTheMinimalStandardSequence) {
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

// Another thread starts from the first value; a restart takes the calling thread back to it.
TEST(RandomUnit, EveryThreadHasItsSequenceAndARestartBeginsItAgain) {
  randomUnit();
  randomUnit();
  double otherThreadFirst = 0.0;
  std::thread([&otherThreadFirst] { otherThreadFirst = randomUnit(); }).join();
  EXPECT_EQ(otherThreadFirst, 0.473189489);
  restartRandomSequence();
  EXPECT_EQ(randomUnit(), 0.473189489);
  EXPECT_EQ(randomUnit(), 0.85668508);
}

}  // namespace
}  // namespace velmor
