#pragma once

#include <cstdint>
#include <optional>

namespace velmor {

// The dominance order: 1 FSD, 2 SSD, 3 SSD on integrals, 4 TSD.
struct Order {
  int32_t number = 2;
  // Order 4 compares a weighted copy of the values beside the values themselves.
  bool isWeighted() const { return number == 4; }
  // Its name on the console ("Ranking data by SSD integrals ...") and in the run report.
  const char* consoleName() const;
  // Its name in the map's legend ("Ranked by SSD on integrals, ...").
  const char* legendName() const;
};

// How two cases are compared: 0 larger values better, weak dominance; 1 smaller better, weak;
// 2 larger better, strict; 3 smaller better, strict.
struct Direction {
  int32_t number = 0;
  bool largerIsBetter() const { return number == 0 || number == 2; }
  // Strict dominance also asks for one value to be strictly better, so identical cases do not
  // dominate each other.
  bool isStrict() const { return number >= 2; }
  // The strict direction that prefers the same values.
  Direction strictCounterpart() const { return Direction{number | 2}; }
  // The map legend's words: "larger" or "smaller" values better, "strict" or "weak" dominance.
  const char* betterValuesName() const { return largerIsBetter() ? "larger" : "smaller"; }
  const char* dominanceName() const { return isStrict() ? "strict" : "weak"; }
};

// The input table's layout: 0 tab-separated with a header line; 1 comma-separated without one,
// its cases standing for the records of a group file; 2 space-separated with a header line.
struct InputLayout {
  int32_t number = 0;
  char separator() const { return number == 1 ? ',' : number == 2 ? ' ' : '\t'; }
  bool hasHeader() const { return number != 1; }
  bool hasGroupFile() const { return number == 1; }
};

// What is done to every loaded value before the integration: 0 nothing, 1 negate, 2 add a tiny
// noise, 3 negate and add noise.
struct Transform {
  int32_t number = 0;
  bool negates() const { return number == 1 || number == 3; }
  bool addsNoise() const { return number == 2 || number == 3; }
};

// The settings as the command line gives them, before normalisation; the values here are the
// built-in ones.
struct SettingNumbers {
  int32_t order = 2;        // negative also switches rescaling off
  int32_t direction = 0;
  int32_t noRescale = 0;    // 1 keeps the levels as rank values
  int32_t inputLayout = 0;
  int32_t transform = 0;
  uint32_t windowSize = 0;  // 0 derives it from the number of cases
};

// The settings that steer a run, decoded.
struct RunSettings {
  Order order;
  Direction direction;
  bool noRescale = false;   // the rank values are the levels themselves
  InputLayout inputLayout;
  Transform transform;
  uint32_t windowSize = 0;  // 0 derives it from the number of cases
  // Input that reads but likely bends the data (a value that is not a number, a row of another
  // length, a record on no cell) ends the run instead of giving a warning.
  bool strictInput = false;
  // A raster input's NoData value for every band (--nodata), beside each band's own.
  std::optional<float> rasterNoData{};
};

// Applies the fixed normalisation and decodes: a negative order switches rescaling off and
// becomes its absolute value, an order outside 1..4 becomes 2, a direction outside 0..3 becomes 0.
RunSettings decodeSettings(const SettingNumbers& numbers);

}  // namespace velmor
