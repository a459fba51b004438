/*
 * Turns the options of a run, given as text or as numbers, into one RunOptions or an error. A
 * single table holds each option's name, help, range and setter, and lookup, refusal hints and the
 * help text all read from it. The setters write into an OptionDraft and judge a value on its own,
 * because options may come in any order. finishOptions then decodes the collected numbers and
 * checks what the options mean together, so it has to run after the last setter.
 */
#include "pipeline/option_table.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <type_traits>

#include "core/edit_distance.h"
#include "input/number_text.h"

namespace velmor {
namespace {

// The whole text read as a number of type Number, with an optional sign.
template <typename Number>
std::optional<Number> parseWholeText(std::string_view text) {
  const auto [negative, magnitude] = splitSign(text);
  // std::from_chars reads a minus itself, so a second sign left after the split would cancel the
  // first: "--5" would come out as 5.
  if (!magnitude.empty() && (magnitude.front() == '+' || magnitude.front() == '-')) return std::nullopt;
  Number value{};
  const auto [end, error] = std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), value);
  // The end check refuses text with something left over, such as "12x", or "2.5" read as a whole
  // number. Empty text and a value too large for Number set the error code. The magnitude is read
  // without its sign, so the lowest int64_t, whose magnitude is one too large, is refused as well.
  if (error != std::errc() || end != magnitude.data() + magnitude.size()) return std::nullopt;
  return negative ? -value : value;
}

// A finite decimal number such as 12.5, -0.25 or 1e3, with an optional sign.
std::optional<double> parseDecimal(std::string_view text) {
  const std::optional<double> value = parseWholeText<double>(text);
  // std::from_chars also takes "inf" and "nan" for a double; neither is usable as a size, a
  // position or a NoData value.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// Number setters for a field of the settings as typed, and of the other options; the table's
// range has made sure the value fits.
template <auto field>
bool setSetting(OptionDraft& draft, int64_t value, std::string_view) {
  // field is a pointer to member, so each instantiation writes one member, and the cast takes that
  // member's type. The cast checks nothing: an entry's minimum and maximum must lie within what
  // the member can hold.
  auto& setting = draft.numbers.*field;
  setting = static_cast<std::remove_reference_t<decltype(setting)>>(value);
  return true;
}

template <auto field>
bool setRunOption(OptionDraft& draft, int64_t value, std::string_view) {
  auto& option = draft.options.*field;
  option = static_cast<std::remove_reference_t<decltype(option)>>(value);
  return true;
}

// gridColumns sits inside rankMap, where a pointer to a member of RunOptions does not reach, so
// setRunOption cannot serve it.
bool setGridColumns(OptionDraft& draft, int64_t value, std::string_view) {
  draft.options.rankMap.gridColumns = static_cast<int32_t>(value);
  return true;
}

// Order 0 has no meaning, not even with its sign.
bool setOrder(OptionDraft& draft, int64_t value, std::string_view typed) {
  // 0 lies inside the table's range of -4 to 4, so it has to be refused here; "-0" parses to 0
  // too. The false return makes setNumber report the value, and the draft keeps its earlier order.
  return value != 0 && setSetting<&SettingNumbers::order>(draft, value, typed);
}

// Kept as typed for the message about a direction the order does not take.
bool setDirection(OptionDraft& draft, int64_t value, std::string_view typed) {
  // The text is copied into the draft because typed may view a temporary string, as it does when
  // the call comes from applyOptionNumber.
  draft.directionAsTyped = typed;
  return setSetting<&SettingNumbers::direction>(draft, value, typed);
}

// Records the choice without looking at the direction, which a later option may still change;
// checkCombinations tests the two together.
MaybeError setEngine(OptionDraft& draft, std::string_view value, GeoFunctionsSource) {
  if (value == "auto") draft.options.engine = RankingEngine::automatic;
  else if (value == "windows") draft.options.engine = RankingEngine::windows;
  else if (value == "sort") draft.options.engine = RankingEngine::sort;
  else return invalidValue("--engine", value);
  return std::nullopt;
}

MaybeError setReport(OptionDraft& draft, std::string_view value, GeoFunctionsSource) {
  // An empty reportFile stands for "no report" elsewhere, so an empty value would silently drop
  // the report that was asked for.
  if (value.empty()) return invalidValue("--report", value);
  draft.options.reportFile = value;
  return std::nullopt;
}

MaybeError setLike(OptionDraft& draft, std::string_view value, GeoFunctionsSource) {
  // checkCombinations takes an empty likeRaster as "no template given", so an empty path must not
  // get that far.
  if (value.empty()) return invalidValue("--like", value);
  draft.options.rankMap.likeRaster = value;
  return std::nullopt;
}

MaybeError setCoordinateSystem(OptionDraft& draft, std::string_view value, GeoFunctionsSource geo) {
  const GeoFunctions* functions = nullptr;
  // The geo functions are asked for only when a coordinate system is given, so other runs do not
  // depend on them. An error from geo is passed on as it is, since the typed value is not at
  // fault. What the draft keeps is the WKT, not the text as typed.
  if (MaybeError error = geo(functions)) return error;
  const std::optional<std::string> wkt = functions->coordinateSystemWkt(value);
  if (!wkt) return invalidValue("--crs", value);
  draft.options.rankMap.coordinateSystem = *wkt;
  return std::nullopt;
}

MaybeError setCellSize(OptionDraft& draft, std::string_view value, GeoFunctionsSource) {
  const std::optional<double> size = parseDecimal(value);
  // The optional is tested before it is read. Zero and negative sizes are refused here, infinities
  // and NaN already in parseDecimal.
  if (!size || *size <= 0) return invalidValue("--cell-size", value);
  draft.options.rankMap.cellSize = *size;
  return std::nullopt;
}

// Two numbers "X,Y".
MaybeError setOrigin(OptionDraft& draft, std::string_view value, GeoFunctionsSource) {
  // The text is split at the first comma: "500000,5212000" gives x 500000 and y 5212000. With
  // "1,2,3" the second part is "2,3", which parseDecimal refuses because of what follows the 2.
  // Without a comma both parts stay empty and the value is refused.
  const size_t comma = value.find(',');
  const std::optional<double> x = comma == std::string_view::npos ? std::nullopt : parseDecimal(value.substr(0, comma));
  const std::optional<double> y = comma == std::string_view::npos ? std::nullopt : parseDecimal(value.substr(comma + 1));
  if (!x || !y) return invalidValue("--origin", value);
  draft.options.rankMap.origin = MapPoint{*x, *y};
  return std::nullopt;
}

// A value that single precision holds, as the raster's values are read.
MaybeError setRasterNoData(OptionDraft& draft, std::string_view value, GeoFunctionsSource) {
  const std::optional<double> number = parseDecimal(value);
  // The value is tested again after narrowing: 1e39 is finite as a double but passes the largest
  // float, about 3.4e38. A value between two floats, such as 0.1, is kept as the nearest one.
  if (!number || !std::isfinite(static_cast<float>(*number))) return invalidValue("--nodata", value);
  draft.rasterNoData = static_cast<float>(*number);
  return std::nullopt;
}

// Each entry fills exactly one of setSwitch, setNumber and setText, and the ones left null tell
// the readers what kind of option it is. A number option without allowed text gets its hint from
// minimum and maximum, so a changed range changes the hint too. --order has its own text because
// its range contains the refused 0.
constexpr OptionSpec options[] = {
    {.name = "--order",
     .valueName = "N",
     .help = "1 FSD, 2 SSD (default), 3 SSD integrals, 4 TSD, which ranks\n"
             "like 1 (its weighted values make it first-order dominance);\n"
             "-1..-4 also switch rescaling off",
     .setNumber = setOrder,
     .minimum = -4,
     .maximum = 4,
     .allowed = "1, 2, 3 or 4, or -1 to -4 without rescaling"},
    {.name = "--direction",
     .valueName = "N",
     .help = "0 larger better, weak (default); 1 smaller better, weak;\n"
             "2 larger better, strict; 3 smaller better, strict\n"
             "(with --order 4 only 0 and 2)",
     .setNumber = setDirection,
     .minimum = 0,
     .maximum = 3},
    {.name = "--no-rescale",
     .help = "keep the levels as rank values instead of [0;1]",
     .setSwitch = [](OptionDraft& draft) { draft.numbers.noRescale = 1; }},
    {.name = "--layout",
     .valueName = "N",
     .help = "0 tab with header (default); 1 comma without header, takes\n"
             "GroupFile as fourth path; 2 space with header",
     .setNumber = setSetting<&SettingNumbers::inputLayout>,
     .minimum = 0,
     .maximum = 2},
    {.name = "--transform",
     .valueName = "N",
     .help = "0 none (default), 1 negate, 2 add noise, 3 negate and add noise",
     .setNumber = setSetting<&SettingNumbers::transform>,
     .minimum = 0,
     .maximum = 3},
    {.name = "--window",
     .valueName = "N",
     .help = "window size of the ranking (0 derives it, default)",
     .setNumber = setSetting<&SettingNumbers::windowSize>,
     .minimum = 0,
     .maximum = UINT32_MAX},
    {.name = "--threads",
     .valueName = "N",
     .help = "worker threads of the ranking (0 one per core, default)",
     .setNumber = setRunOption<&RunOptions::threadCount>,
     .minimum = 0,
     .maximum = 4096},
    {.name = "--engine",
     .valueName = "NAME",
     .help = "auto (default): sort with --quiet in a strict direction (the\n"
             "same files, no window counts to show), windows otherwise;\n"
             "windows: the windowed run with its survivor counts;\n"
             "sort: the same levels and files from a non-dominated sort, much\n"
             "faster on large tables, strict directions only; its progress line\n"
             "shows the levels found and the share of cases placed",
     .setText = setEngine,
     .allowed = "auto, windows or sort"},
    {.name = "--grid-columns",
     .valueName = "N",
     .help = "the grid has N columns, row 0 on top; also write the raster\n"
             "header OutputPrefix + rank.hdr, the map OutputPrefix + rank.png\n"
             "and the GeoTIFF OutputPrefix + rank.tif",
     .setNumber = setGridColumns,
     .minimum = 1,
     .maximum = INT32_MAX},
    {.name = "--cell-size",
     .valueName = "D",
     .help = "with --origin: the width and height of a cell in map units",
     .setText = setCellSize,
     .allowed = "a number above 0, such as 1000"},
    {.name = "--origin",
     .valueName = "X,Y",
     .help = "with --cell-size: the map position of the grid's upper-left corner",
     .setText = setOrigin,
     .allowed = "two numbers X,Y, such as 500000,5212000"},
    {.name = "--crs",
     .valueName = "TEXT",
     .help = "with --grid-columns: the grid's coordinate system (EPSG:32633,\n"
             "WKT or PROJ text)",
     .setText = setCoordinateSystem,
     .allowed = "a coordinate system GDAL reads: EPSG:32633, WKT or PROJ text"},
    {.name = "--like",
     .valueName = "RASTER",
     .help = "lay the grid out like RASTER (any raster GDAL opens): its\n"
             "columns, rows, map position and coordinate system; the link\n"
             "file must describe exactly its cells. In place of --grid-columns",
     .setText = setLike,
     .allowed = "the path of a raster"},
    {.name = "--raster",
     .help = "InputFile is a raster GDAL opens (GeoTIFF, NetCDF...): its bands\n"
             "are the variables, its pixels with a value in every band the\n"
             "cases; give no LinkFile: the results take the raster's grid",
     .setSwitch = [](OptionDraft& draft) { draft.options.rasterInput = true; }},
    {.name = "--nodata",
     .valueName = "VALUE",
     .help = "with --raster: a NoData value for every band, beside their own\n"
             "(-9999, say): a pixel holding it in any band is no case",
     .setText = setRasterNoData,
     .allowed = "a number single precision holds, such as -9999"},
    {.name = "--quiet",
     .help = "no progress display, for logs and scripts; all else unchanged",
     .setSwitch = [](OptionDraft& draft) { draft.options.quiet = true; }},
    {.name = "--report",
     .valueName = "FILE",
     .help = "also write a record of the run to FILE in JSON: settings, input\n"
             "sizes and SHA-256, counts, warnings, time of each phase",
     .setText = setReport,
     .allowed = "the path of a file"},
    {.name = "--strict-input",
     .help = "stop with an error, before the ranking, on input that would\n"
             "give a warning (a value that is not a number, a row of another\n"
             "length, a record on no cell, a raster read as a table, a fill\n"
             "value ranked as a value...)",
     .setSwitch = [](OptionDraft& draft) { draft.strictInput = true; }},
    {.name = "--help", .help = "show this text", .setSwitch = [](OptionDraft& draft) { draft.showHelp = true; }},
    {.name = "--version",
     .help = "show the version",
     .setSwitch = [](OptionDraft& draft) { draft.showVersion = true; }},
};

// Checks the combinations that are only known once every option has been read and the settings
// have been decoded.
MaybeError checkCombinations(const RunOptions& options, const std::string& directionAsTyped) {
  const RunSettings& settings = options.settings;
  // Without a strict test identical cases block each other, and the levels then depend on the windows.
  if (options.engine == RankingEngine::sort && !settings.direction.isStrict()) {
    // Only an explicit sort is refused; auto passes with any direction.
    return Error{"Invalid value for option --engine: sort (needs a strict direction: --direction 2 or 3)"};
  }
  // Third-order dominance takes larger values as better: only the weak (0) and strict (2)
  // tests exist for it.
  if (settings.order.isWeighted() && !settings.direction.largerIsBetter()) {
    // Only the message of invalidValue is used. Its hint comes from the table's range and would
    // say "0, 1, 2 or 3", offering the very values that are refused with this order.
    return Error{invalidValue("--direction", directionAsTyped).message, {"with --order 4, --direction takes 0 or 2"}};
  }
  // The optional itself is tested, not its number, so --nodata 0 counts as given.
  if (options.settings.rasterNoData && !options.rasterInput) return Error{"Option --nodata needs --raster"};
  // A map position only means something on a grid with rows, and needs both its parts.
  const RankMapSettings& rankMap = options.rankMap;
  // A raster input is its own grid, and has neither a table layout nor a group file.
  if (options.rasterInput) {
    if (!rankMap.likeRaster.empty()) return Error{"Option --like cannot be combined with --raster"};
    // 0 can only mean that the option was not given, since the table's range starts at 1.
    if (rankMap.gridColumns != 0) return Error{"Option --grid-columns cannot be combined with --raster"};
    if (rankMap.cellSize) return Error{"Option --cell-size cannot be combined with --raster"};
    if (rankMap.origin) return Error{"Option --origin cannot be combined with --raster"};
    if (!rankMap.coordinateSystem.empty()) return Error{"Option --crs cannot be combined with --raster"};
    // --layout 0 equals the default and cannot be told from no option at all, so it passes.
    if (settings.inputLayout.number != 0) return Error{"Option --layout cannot be combined with --raster"};
  }
  // A template raster gives the grid's shape, place and coordinate system all at once.
  if (!rankMap.likeRaster.empty()) {
    if (rankMap.gridColumns != 0) return Error{"Option --grid-columns cannot be combined with --like"};
    if (rankMap.cellSize) return Error{"Option --cell-size cannot be combined with --like"};
    if (rankMap.origin) return Error{"Option --origin cannot be combined with --like"};
    if (!rankMap.coordinateSystem.empty()) return Error{"Option --crs cannot be combined with --like"};
  }
  // Past the two blocks above, a coordinate system, cell size or origin can only be set when there
  // is neither --raster nor --like, so --grid-columns is the one source of a grid left. These
  // tests come before the pair tests: --cell-size 1000 alone is told first that it needs
  // --grid-columns, and with that added, that it needs --origin.
  if (!rankMap.coordinateSystem.empty() && rankMap.gridColumns == 0) return Error{"Option --crs needs --grid-columns"};
  if (rankMap.cellSize && rankMap.gridColumns == 0) return Error{"Option --cell-size needs --grid-columns"};
  if (rankMap.origin && rankMap.gridColumns == 0) return Error{"Option --origin needs --grid-columns"};
  if (rankMap.cellSize && !rankMap.origin) return Error{"Option --cell-size needs --origin"};
  if (rankMap.origin && !rankMap.cellSize) return Error{"Option --origin needs --cell-size"};
  return std::nullopt;
}

// Sets a number option to value, typed as typed; the error shows it as typed.
MaybeError setNumber(OptionDraft& draft, const OptionSpec& option, int64_t value, std::string_view typed) {
  // The order of the tests matters: the setter narrows the value to its field, so it may run only
  // once the range has been checked. The setter can still refuse a value within the range, as
  // setOrder does with 0.
  if (value < option.minimum || value > option.maximum || !option.setNumber(draft, value, typed)) {
    return invalidValue(option.name, typed);
  }
  return std::nullopt;
}

}  // namespace

std::span<const OptionSpec> optionTable() { return options; }

// The name is compared whole, dashes included. The pointer leads into the static table and stays
// valid for the whole run.
const OptionSpec* findOption(std::string_view name) {
  for (const OptionSpec& option : options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

Error invalidValue(std::string_view name, std::string_view value) {
  Error error{"Invalid value for option " + std::string(name) + ": " + std::string(value)};
  // The setters pass their option's name as a literal, which must match the table's spelling; for
  // a name not found there the error simply has no hint.
  if (const OptionSpec* option = findOption(name)) error.hints.push_back(allowedValuesHint(*option));
  return error;
}

std::string allowedValuesHint(const OptionSpec& option) {
  std::string allowed(option.allowed);
  // A short range is listed value by value, a long one by its ends.
  constexpr int64_t longestListed = 6;
  // A difference below 6 means at most six values. For --layout, 0 to 2, the loop builds "0", then
  // "0, 1", then "0, 1 or 2"; --threads, 0 to 4096, becomes "a whole number from 0 to 4096".
  if (allowed.empty() && option.maximum - option.minimum < longestListed) {
    for (int64_t value = option.minimum; value <= option.maximum; ++value) {
      if (!allowed.empty()) allowed += value == option.maximum ? " or " : ", ";
      allowed += std::to_string(value);
    }
  } else if (allowed.empty()) {
    allowed = "a whole number from " + std::to_string(option.minimum) + " to " + std::to_string(option.maximum);
  }
  return std::string(option.name) + " takes " + allowed;
}

std::string nearOptionHint(std::string_view name) {
  // A slip of one or two keys; a shorter name leaves too many options near it.
  const size_t nearEnough = name.size() < 7 ? 1 : 2;
  const OptionSpec* nearest = nullptr;
  // Starting one above the limit lets the strict comparison below accept a distance up to
  // nearEnough and nothing farther. "--ordr" has six characters, so the limit is 1, and "--order"
  // at distance 1 is suggested. Of equally near names the first in the table wins.
  size_t nearestDistance = nearEnough + 1;
  for (const OptionSpec& option : options) {
    const size_t distance = editDistance(name, option.name);
    if (distance < nearestDistance) {
      nearest = &option;
      nearestDistance = distance;
    }
  }
  return nearest == nullptr ? std::string() : "did you mean " + std::string(nearest->name) + "?";
}

MaybeError applyOptionText(OptionDraft& draft, const OptionSpec& option, std::string_view value,
                           GeoFunctionsSource geo) {
  // A text option gets its value unparsed and words its own refusal. Anything else is read as a
  // whole number, so switches, which have neither setter, must be handled by the caller through
  // setSwitch.
  if (option.setText != nullptr) return option.setText(draft, value, geo);
  const std::optional<int64_t> number = parseWholeText<int64_t>(value);
  if (!number) return invalidValue(option.name, value);
  return setNumber(draft, option, *number, value);
}

MaybeError applyOptionNumber(OptionDraft& draft, std::string_view name, int64_t value) {
  // The lookup is not tested for null: name must be that of a number option in the table.
  return setNumber(draft, *findOption(name), value, std::to_string(value));
}

MaybeError finishOptions(const OptionDraft& draft, RunOptions& options) {
  // The draft's options are copied first, as the assignment replaces everything, settings
  // included. decodeSettings then replaces the settings as a whole, so strictInput and
  // rasterNoData have to follow it. The map's copies of rescaling, order and direction are taken
  // from the decoded settings. On an error options has already been overwritten.
  options = draft.options;
  options.settings = decodeSettings(draft.numbers);
  options.settings.strictInput = draft.strictInput;
  options.settings.rasterNoData = draft.rasterNoData;
  options.rankMap.valuesAreLevels = options.settings.noRescale;
  options.rankMap.order = options.settings.order;
  options.rankMap.direction = options.settings.direction;
  return checkCombinations(options, draft.directionAsTyped);
}

std::string optionHelpText() {
  // The help lines start in column 18; a longer name and value stand on a line of their own.
  constexpr size_t helpColumn = 18;
  std::string text = "Options (each may stand before or among the paths; -- ends the options):\n";
  for (const OptionSpec& option : options) {
    const size_t headingStart = text.size();
    text.append("  ").append(option.name);
    if (!option.valueName.empty()) text.append(" ").append(option.valueName);
    const size_t headingLength = text.size() - headingStart;
    // "  --order N" is 11 characters long and gets 7 spaces. "  --grid-columns N" is exactly 18,
    // which would leave no gap before the help, so its help starts on the next line.
    if (headingLength < helpColumn) {
      text.append(helpColumn - headingLength, ' ');
    } else {
      text.append(1, '\n').append(helpColumn, ' ');
    }
    for (const char c : option.help) {
      text.push_back(c);
      // Each line end within a help text is followed by the indent, so the table's texts must not
      // end with one; the last line end is added after the loop.
      if (c == '\n') text.append(helpColumn, ' ');
    }
    text.push_back('\n');
  }
  return text;
}

}  // namespace velmor
