// Micro-benchmarks of the hot spots: the dominance kernels, number parsing and the input phase.
// They report throughput (pairs, values or bytes per second); none of them passes or fails.
#include <benchmark/benchmark.h>
#include <gdal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_data.h"
#include "geo/gdal_start.h"
#include "geo/read_input_raster.h"
#include "input/parse_value.h"
#include "input/read_input_table.h"
#include "rank/block_order.h"
#include "rank/dominance_kernel.h"

namespace {

using namespace velmor;

// Rows of 99 nondecreasing percentiles, padded to whole blocks, with running sums as order 2
// prepares them: neighbours are close, so tests often run deep before deciding.
std::vector<float> makeRows(size_t rowCount, size_t stride) {
  // The fixed seed gives the same rows on every run and for every kernel, so the measured rates
  // compare the kernels on equal data.
  std::mt19937 random(42);
  std::normal_distribution<float> noise(0.0f, 0.05f);
  std::vector<float> rows(rowCount * stride, 0.0f);
  for (size_t r = 0; r < rowCount; ++r) {
    float value = 1.0f + noise(random);
    float sum = 0.0f;
    // Fills only the first 99 of the stride values; the rest keep the 0 they were created with, so
    // the padding is equal in all rows and favours neither side of a comparison.
    for (size_t k = 0; k < 99; ++k) {
      // The clamp keeps the percentiles nondecreasing: a noise draw of -0.12 gives a step of 0
      // instead of -0.02.
      value += std::max(0.0f, 0.1f + noise(random));
      sum += value;
      rows[r * stride + k] = sum;
    }
  }
  return rows;
}

// Times one kernel by testing each of the 512 rows against the 16 rows after it, which makes 8,192
// pairs per iteration. Rows, block order and kernel are ready before the loop starts, so their
// setup is not measured.
void runKernel(benchmark::State& state, DominanceKernel kernel) {
  // The smallest multiple of 8 that holds 99 values: 13 blocks of 8, the last with 5 padding
  // values. The kernels are given the block count, stride / 8, so the stride has to stay a
  // multiple of 8.
  constexpr size_t stride = 104;
  constexpr size_t rowCount = 512;
  const std::vector<float> rows = makeRows(rowCount, stride);
  const std::vector<uint32_t> order = naturalBlockOrder(stride / 8);
  size_t pairs = 0;
  for (auto _ : state) {
    for (size_t a = 0; a < rowCount; ++a) {
      for (size_t b = 0; b < 16; ++b) {
        // The index wraps at the end, so row 511 with b = 0 is tested against row 0. As b + 1 is
        // at most 16, well below rowCount, a row never meets itself.
        const float* other = &rows[((a + b + 1) % rowCount) * stride];
        // Without DoNotOptimize the unused result would let the compiler drop the call.
        benchmark::DoNotOptimize(kernel(&rows[a * stride], other, order.data(), stride / 8));
      }
    }
    pairs += rowCount * 16;
  }
  state.counters["pairs/s"] = benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsRate);
}

void BM_StrictKernelDispatched(benchmark::State& state) { runKernel(state, strictDominanceKernel()); }
void BM_StrictKernelPortable(benchmark::State& state) { runKernel(state, dominatesStrictPortable); }
void BM_WeakKernelDispatched(benchmark::State& state) { runKernel(state, weakDominanceKernel()); }
void BM_WeakKernelPortable(benchmark::State& state) { runKernel(state, dominatesWeakPortable); }
BENCHMARK(BM_StrictKernelDispatched);
BENCHMARK(BM_StrictKernelPortable);
BENCHMARK(BM_WeakKernelDispatched);
BENCHMARK(BM_WeakKernelPortable);

void BM_ParseValue(benchmark::State& state) {
  // Covers integers, short and longer decimals, an exponent and a negative sign, so the rate is an
  // average over these forms.
  const std::vector<std::string> tokens = {"0", "4.43", "10.093", "12.5", "0.001", "7", "3.25e2", "-1.5"};
  size_t values = 0;
  for (auto _ : state) {
    for (const std::string& token : tokens) benchmark::DoNotOptimize(parseValue(token));
    values += tokens.size();
  }
  state.counters["values/s"] = benchmark::Counter(static_cast<double>(values), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseValue);

// The whole input phase (both passes, summary) on a 20,000 x 99 table written once to a file.
void BM_ReadInputTable(benchmark::State& state) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "velmor_bench_table.txt";
  {
    std::mt19937 random(1);
    std::uniform_real_distribution<double> step(0.0, 0.2);
    std::string text;
    for (int k = 1; k <= 99; ++k) text += (k > 1 ? "\tP" : "P") + std::to_string(k);
    text += '\n';
    char number[32];
    for (int row = 0; row < 20000; ++row) {
      // Rows start between 0 and 4 and rise by at most 0.2 per column, so they are nondecreasing
      // and stay below 24; each number with its tab fits the buffer easily.
      double value = step(random) * 20;
      for (int k = 0; k < 99; ++k) {
        value += step(random);
        std::snprintf(number, sizeof number, k > 0 ? "\t%.3f" : "%.3f", value);
        text += number;
      }
      text += '\n';
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  // Taken once before the loop; the rate below multiplies it by the number of iterations.
  const auto bytes = static_cast<double>(std::filesystem::file_size(path));
  RunSettings settings;
  for (auto _ : state) {
    std::ostringstream summary;
    InputTable table;
    std::vector<std::string> warnings;
    if (MaybeError error = readInputTable(path.string(), settings, summary, table, warnings, 0)) {
      // After SkipWithError the loop has to be left by hand; control then still reaches the
      // removal of the file.
      state.SkipWithError(error->message.c_str());
      break;
    }
    benchmark::DoNotOptimize(table.rows.data.data());
  }
  state.counters["bytes/s"] =
      benchmark::Counter(bytes * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadInputTable)->Unit(benchmark::kMillisecond);

// A 1,000 x 1,000-pixel stack of 99 float32 percentile bands (uncompressed GeoTIFF, 396 MB of
// values), and the same values as a text table with three decimals: the two
// routes of the same data.
struct StackFiles {
  std::filesystem::path raster = std::filesystem::temp_directory_path() / "velmor_bench_stack.tif";
  std::filesystem::path table = std::filesystem::temp_directory_path() / "velmor_bench_stack.txt";
  static constexpr int side = 1000;
  static constexpr int bands = 99;

  StackFiles() {
    // Has to come before GDALGetDriverByName, which finds only registered drivers.
    startGdal();
    std::mt19937 random(1);
    std::uniform_real_distribution<double> step(0.0, 0.2);
    const size_t pixels = size_t{side} * side;
    std::vector<float> values(pixels * bands);  // band-sequential, as the raster is written
    for (size_t pixel = 0; pixel < pixels; ++pixel) {
      double value = step(random) * 20;
      for (size_t band = 0; band < bands; ++band) {
        value += step(random);
        // Rounding first makes both routes carry the same values: 12.3456 is stored as the float
        // nearest 12.346, and "%.3f" prints that as 12.346 again, since a float below 24 is off by
        // only about 0.000001.
        values[band * pixels + pixel] = std::round(value * 1000) / 1000;
      }
    }
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    GDALDatasetH dataset = GDALCreate(driver, raster.c_str(), side, side, bands, GDT_Float32, nullptr);
    // A null band list selects bands 1 to 99 in order, and zero spacings mean tightly packed
    // pixels, lines and bands, which is exactly the band-sequential layout of values.
    if (GDALDatasetRasterIO(dataset, GF_Write, 0, 0, side, side, values.data(), side, side, GDT_Float32, bands,
                            nullptr, 0, 0, 0) != CE_None) {
      std::fprintf(stderr, "could not write %s\n", raster.c_str());
    }
    // Closing flushes what GDAL still caches, so the raster is complete on disk before a benchmark
    // opens it.
    GDALClose(dataset);
    std::FILE* file = std::fopen(table.c_str(), "wb");
    std::string line;
    char number[32];
    for (int band = 1; band <= bands; ++band) line += (band > 1 ? "\tP" : "P") + std::to_string(band);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), file);
    // Turns the layout round: one line per pixel, picking its 99 values from places a whole band
    // (1,000,000 values) apart.
    for (size_t pixel = 0; pixel < pixels; ++pixel) {
      line.clear();
      for (size_t band = 0; band < bands; ++band) {
        std::snprintf(number, sizeof number, band > 0 ? "\t%.3f" : "%.3f", values[band * pixels + pixel]);
        line += number;
      }
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), file);
    }
    std::fclose(file);
  }
  ~StackFiles() {
    std::filesystem::remove(raster);
    std::filesystem::remove(table);
  }
};

// The function-local static writes both files on the first call and shares them between the two
// stack benchmarks and their repeated runs; its destructor removes them at normal program exit.
// Callers fetch it before their timed loop, so the writing is not measured.
const StackFiles& stackFiles() {
  static const StackFiles files;
  return files;
}

// The input phase on the stack read as a raster (--raster) and as a text table: cases per second.
// read(table) reads the stack's files into table.
template <typename Read>
void timeStackRead(benchmark::State& state, Read&& read) {
  // A new table in each iteration makes its allocation and release part of the measured time, for
  // both routes alike.
  for (auto _ : state) {
    InputTable table;
    if (MaybeError error = read(table)) {
      state.SkipWithError(error->message.c_str());
      break;
    }
    benchmark::DoNotOptimize(table.rows.data.data());
  }
  // 1e6 is the number of pixels, side * side in StackFiles, and has to change together with side.
  state.counters["cases/s"] = benchmark::Counter(1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReadInputRasterStack(benchmark::State& state) {
  const StackFiles& files = stackFiles();
  const RunSettings settings;
  timeStackRead(state, [&](InputTable& table) {
    std::ostringstream summary;
    RasterCases cases;
    std::vector<std::string> warnings;
    return readInputRaster(files.raster.string(), settings, summary, table, cases, warnings, 0);
  });
}
// Real time makes the rate count elapsed time; by default the library uses the CPU time of the
// main thread, which would miss work done on other threads.
BENCHMARK(BM_ReadInputRasterStack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadInputTableOfTheStack(benchmark::State& state) {
  const StackFiles& files = stackFiles();
  const RunSettings settings;
  timeStackRead(state, [&](InputTable& table) {
    std::ostringstream summary;
    std::vector<std::string> warnings;
    return readInputTable(files.table.string(), settings, summary, table, warnings, 0);
  });
}
BENCHMARK(BM_ReadInputTableOfTheStack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
