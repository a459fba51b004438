#include "prepare/random_unit.h"

#include <random>

namespace velmor {
namespace {

// The minimal standard generator, x(k+1) = 48271 x(k) mod (2^31 - 1) from x(0) = 1.
thread_local std::minstd_rand generator;

}  // namespace

double roundTo(double x, int16_t digits) {
  if (digits <= 0) digits = 1;
  if (digits > 9) digits = 9;
  int64_t scale = 1;
  for (int16_t d = 0; d < digits; ++d) scale *= 10;
  const long double scaled = static_cast<long double>(x) * scale + 0.5L;
  // Beyond the 64-bit range (or not a number) there is no decimal left to round.
  if (!(scaled > -0x1p63L && scaled < 0x1p63L)) return x;
  const auto truncated = static_cast<int64_t>(scaled);
  return static_cast<double>(truncated) / static_cast<double>(scale);
}

double randomUnit() {
  const auto value = static_cast<uint32_t>(generator());
  const double unit = static_cast<double>(value % 32767u + 1u) / 32767.0;
  return roundTo(unit, 9);
}

void restartRandomSequence() { generator = std::minstd_rand{}; }

}  // namespace velmor
