#pragma once

#include <cstddef>

#include "core/run_settings.h"
#include "core/single_precision.h"
#include "prepare/random_unit.h"

namespace velmor {

// Where the search for the smallest loaded value starts; only a smaller one shifts the values.
inline constexpr float minimumStart = 9.99999998e18f;

// Shifts a value by the (negative) minimum, rounding once.
inline float shifted(float value, float minimum) { return toSingle(static_cast<double>(value) - minimum); }

// One step of the running sums of second and higher order: the sum up to a value, rounding once.
inline float addedToSum(float value, float sumBefore) { return toSingle(static_cast<double>(value) + sumBefore); }

// The per-case steps of the preparation, after the shift, over any view of one case's values:
// the transform, then the integration of the order. weighted is only written for order 4, with
// weights growing by weightStep.
template <typename Column>
void prepareCase(const Column& values, const Column& weighted, size_t variableCount, Order order,
                 Transform transform, double weightStep) {
  if (transform.negates() || transform.addsNoise()) {
    for (size_t m = 0; m < variableCount; ++m) {
      double value = values[m];
      if (transform.negates()) value = -value;
      if (transform.addsNoise()) value += 1e-8 * randomUnit();
      values[m] = toSingle(value);
    }
  }
  const auto runningSum = [&values, variableCount] {
    for (size_t m = 1; m < variableCount; ++m) values[m] = addedToSum(values[m], values[m - 1]);
  };
  switch (order.number) {
    case 2:
      runningSum();
      break;
    case 3:
      runningSum();
      runningSum();
      break;
    case 4: {
      // The weights grow by accumulation, not multiplication, and use the values before the sum.
      double weight = 0.0;
      for (size_t m = 0; m < variableCount; ++m) {
        weight += weightStep;
        weighted[m] = toSingle(values[m] * weight);
      }
      runningSum();
      for (size_t m = 1; m < variableCount; ++m) {
        const long double previous = values[m - 1];
        const long double current = values[m];
        values[m] = toSingle((previous + current) * 0.5L + current);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace velmor
