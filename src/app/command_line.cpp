#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "input/number_text.h"
#include "output/georeference.h"

namespace velmor {
namespace {

// The whole text read as a number of type Number, with an optional sign.
template <typename Number>
std::optional<Number> parseWholeText(std::string_view text) {
  const auto [negative, magnitude] = splitSign(text);
  if (!magnitude.empty() && (magnitude.front() == '+' || magnitude.front() == '-')) return std::nullopt;
  Number value{};
  const auto [end, error] = std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), value);
  if (error != std::errc() || end != magnitude.data() + magnitude.size()) return std::nullopt;
  return negative ? -value : value;
}

// A whole number in decimal, with an optional sign and any leading zeros.
std::optional<int64_t> parseWholeNumber(std::string_view text) { return parseWholeText<int64_t>(text); }

// A finite decimal number such as 12.5, -0.25 or 1e3, with an optional sign.
std::optional<double> parseDecimal(std::string_view text) {
  const std::optional<double> value = parseWholeText<double>(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// Reads the value of --cell-size (a number above 0), --origin (two numbers "X,Y"), --like (a
// path) or --crs (a coordinate system GDAL understands).
bool applyMapOption(std::string_view name, std::string_view value, RankMapSettings& rankMap) {
  if (name == "--like") {
    rankMap.likeRaster = value;
    return !value.empty();
  }
  if (name == "--crs") {
    const std::optional<std::string> wkt = coordinateSystemWkt(value);
    if (!wkt) return false;
    rankMap.coordinateSystem = *wkt;
    return true;
  }
  if (name == "--cell-size") {
    const std::optional<double> size = parseDecimal(value);
    if (!size || *size <= 0) return false;
    rankMap.cellSize = *size;
    return true;
  }
  const size_t comma = value.find(',');
  if (comma == std::string_view::npos) return false;
  const std::optional<double> x = parseDecimal(value.substr(0, comma));
  const std::optional<double> y = parseDecimal(value.substr(comma + 1));
  if (!x || !y) return false;
  rankMap.origin = MapPoint{*x, *y};
  return true;
}

Error invalidValue(std::string_view option, std::string_view value) {
  return Error{"Invalid value for option " + std::string(option) + ": " + std::string(value)};
}

struct NumberOption {
  std::string_view name;
  int64_t minimum;
  int64_t maximum;
};

constexpr NumberOption numberOptions[] = {
    {"--order", -4, 4},      {"--direction", 0, 3}, {"--layout", 0, 2},
    {"--transform", 0, 3},   {"--window", 0, UINT32_MAX},
    {"--threads", 0, 4096},  {"--grid-columns", 1, INT32_MAX},
};

void applyNumber(std::string_view name, int64_t value, SettingNumbers& settings, CommandLine& commandLine) {
  if (name == "--order") settings.order = static_cast<int32_t>(value);
  else if (name == "--direction") settings.direction = static_cast<int32_t>(value);
  else if (name == "--layout") settings.inputLayout = static_cast<int32_t>(value);
  else if (name == "--transform") settings.transform = static_cast<int32_t>(value);
  else if (name == "--window") settings.windowSize = static_cast<uint32_t>(value);
  else if (name == "--threads") commandLine.threadCount = static_cast<unsigned>(value);
  else if (name == "--grid-columns") commandLine.rankMap.gridColumns = static_cast<int32_t>(value);
}

}  // namespace

MaybeError parseCommandLine(const std::vector<std::string>& arguments, CommandLine& commandLine) {
  SettingNumbers numbers;
  bool strictInput = false;
  bool optionsEnded = false;
  for (size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
      commandLine.paths.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "--help") {
      commandLine.showHelp = true;
      continue;
    }
    if (argument == "--version") {
      commandLine.showVersion = true;
      continue;
    }
    if (argument == "--no-rescale") {
      numbers.noRescale = 1;
      continue;
    }
    if (argument == "--quiet") {
      commandLine.quiet = true;
      continue;
    }
    if (argument == "--strict-input") {
      strictInput = true;
      continue;
    }
    if (argument == "--raster") {
      commandLine.rasterInput = true;
      continue;
    }

    const std::string_view text = argument;
    const size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const NumberOption* option = nullptr;
    for (const NumberOption& candidate : numberOptions) {
      if (candidate.name == name) option = &candidate;
    }
    const bool mapOption = name == "--cell-size" || name == "--origin" || name == "--like" || name == "--crs";
    const bool engineOption = name == "--engine";
    const bool reportOption = name == "--report";
    if (option == nullptr && !mapOption && !engineOption && !reportOption) {
      return Error{"Unknown option: " + argument};
    }

    std::string_view value;
    if (equals != std::string_view::npos) {
      value = text.substr(equals + 1);
    } else if (index + 1 < arguments.size()) {
      value = arguments[++index];
    } else {
      return Error{"Missing value for option " + std::string(name)};
    }
    if (engineOption) {
      if (value != "windows" && value != "sort") return invalidValue(name, value);
      commandLine.engine = value == "sort" ? RankingEngine::sort : RankingEngine::windows;
      continue;
    }
    if (reportOption) {
      if (value.empty()) return invalidValue(name, value);
      commandLine.reportFile = value;
      continue;
    }
    if (mapOption) {
      if (!applyMapOption(name, value, commandLine.rankMap)) return invalidValue(name, value);
      continue;
    }
    const std::optional<int64_t> number = parseWholeNumber(value);
    if (!number || *number < option->minimum || *number > option->maximum ||
        (name == "--order" && *number == 0)) {
      return invalidValue(name, value);
    }
    applyNumber(name, *number, numbers, commandLine);
    if (name == "--direction") commandLine.directionAsTyped = value;
  }
  commandLine.settings = decodeSettings(numbers);
  commandLine.settings.strictInput = strictInput;
  commandLine.rankMap.valuesAreLevels = commandLine.settings.noRescale;
  commandLine.rankMap.order = commandLine.settings.order;
  commandLine.rankMap.direction = commandLine.settings.direction;
  return std::nullopt;
}

MaybeError checkOptionCombinations(const CommandLine& commandLine) {
  const RunSettings& settings = commandLine.settings;
  // Without a strict test identical cases block each other, and the levels then depend on the windows.
  if (commandLine.engine == RankingEngine::sort && !settings.direction.isStrict()) {
    return Error{"Invalid value for option --engine: sort (needs a strict direction: --direction 2 or 3)"};
  }
  // Third-order dominance takes larger values as better: only the weak (0) and strict (2)
  // tests exist for it.
  if (settings.order.isWeighted() && !settings.direction.largerIsBetter()) {
    return invalidValue("--direction", commandLine.directionAsTyped);
  }
  // A map position only means something on a grid with rows, and needs both its parts.
  const RankMapSettings& rankMap = commandLine.rankMap;
  // A raster input is its own grid, and has neither a table layout nor a group file.
  if (commandLine.rasterInput) {
    if (!rankMap.likeRaster.empty()) return Error{"Option --like cannot be combined with --raster"};
    if (rankMap.gridColumns != 0) return Error{"Option --grid-columns cannot be combined with --raster"};
    if (rankMap.cellSize) return Error{"Option --cell-size cannot be combined with --raster"};
    if (rankMap.origin) return Error{"Option --origin cannot be combined with --raster"};
    if (!rankMap.coordinateSystem.empty()) return Error{"Option --crs cannot be combined with --raster"};
    if (settings.inputLayout.number != 0) return Error{"Option --layout cannot be combined with --raster"};
  }
  // A template raster gives the grid's shape, place and coordinate system all at once.
  if (!rankMap.likeRaster.empty()) {
    if (rankMap.gridColumns != 0) return Error{"Option --grid-columns cannot be combined with --like"};
    if (rankMap.cellSize) return Error{"Option --cell-size cannot be combined with --like"};
    if (rankMap.origin) return Error{"Option --origin cannot be combined with --like"};
    if (!rankMap.coordinateSystem.empty()) return Error{"Option --crs cannot be combined with --like"};
  }
  if (!rankMap.coordinateSystem.empty() && rankMap.gridColumns == 0) return Error{"Option --crs needs --grid-columns"};
  if (rankMap.cellSize && rankMap.gridColumns == 0) return Error{"Option --cell-size needs --grid-columns"};
  if (rankMap.origin && rankMap.gridColumns == 0) return Error{"Option --origin needs --grid-columns"};
  if (rankMap.cellSize && !rankMap.origin) return Error{"Option --cell-size needs --origin"};
  if (rankMap.origin && !rankMap.cellSize) return Error{"Option --origin needs --cell-size"};
  return std::nullopt;
}

const char* optionHelpText() {
  return "Options (each may stand before or among the paths; -- ends the options):\n"
         "  --order N       1 FSD, 2 SSD (default), 3 SSD integrals, 4 TSD;\n"
         "                  -1..-4 also switch rescaling off\n"
         "  --direction N   0 larger better, weak (default); 1 smaller better, weak;\n"
         "                  2 larger better, strict; 3 smaller better, strict\n"
         "                  (with --order 4 only 0 and 2)\n"
         "  --no-rescale    keep the levels as rank values instead of [0;1]\n"
         "  --layout N      0 tab with header (default); 1 comma without header, takes\n"
         "                  GroupFile as fourth path; 2 space with header\n"
         "  --transform N   0 none (default), 1 negate, 2 add noise, 3 negate and add noise\n"
         "  --window N      window size of the ranking (0 derives it, default)\n"
         "  --threads N     worker threads of the ranking (0 one per core, default)\n"
         "  --engine NAME   windows (default): the windowed run with its survivor counts;\n"
         "                  sort: the same levels and files from a non-dominated sort, much\n"
         "                  faster on large tables, strict directions only; its progress line\n"
         "                  shows the levels found and the share of cases placed\n"
         "  --grid-columns N\n"
         "                  the grid has N columns, row 0 on top; also write the raster\n"
         "                  header OutputPrefix + rank.hdr, the map OutputPrefix + rank.png\n"
         "                  and the GeoTIFF OutputPrefix + rank.tif\n"
         "  --cell-size D   with --origin: the width and height of a cell in map units\n"
         "  --origin X,Y    with --cell-size: the map position of the grid's upper-left corner\n"
         "  --crs TEXT      with --grid-columns: the grid's coordinate system (EPSG:32633,\n"
         "                  WKT or PROJ text)\n"
         "  --like RASTER   lay the grid out like RASTER (any raster GDAL opens): its\n"
         "                  columns, rows, map position and coordinate system; the link\n"
         "                  file must describe exactly its cells. In place of --grid-columns\n"
         "  --raster        InputFile is a raster GDAL opens (GeoTIFF, NetCDF...): its bands\n"
         "                  are the variables, its pixels with a value in every band the\n"
         "                  cases; give no LinkFile: the results take the raster's grid\n"
         "  --quiet         no progress line (for logs and scripts); all else as without it\n"
         "  --report FILE   also write a record of the run to FILE in JSON: settings, input\n"
         "                  sizes and SHA-256, counts, warnings, time of each phase\n"
         "  --strict-input  stop with an error, before the ranking, on input that would\n"
         "                  give a warning (a value that is not a number, a row of another\n"
         "                  length, a record on no cell...)\n"
         "  --help          show this text\n"
         "  --version       show the version\n";
}

}  // namespace velmor
