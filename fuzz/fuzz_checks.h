#pragma once

// What each fuzz target does with one input, shared with the regression test that replays the
// kept inputs. Every check runs the real entry points and returns a description of the first
// invariant it finds broken, or an empty string when all hold. Sanitizer reports are left to the
// sanitizers. Output goes to string streams only.

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/run_data.h"
#include "core/run_settings.h"
#include "input/group_file.h"
#include "input/link_file.h"
#include "input/read_input_table.h"
#include "input/text_lines.h"
#include "output/record_rank.h"
#include "prepare/prepare_rows.h"
#include "rank/ranking.h"
#include "reference/ranking_run.h"
#include "reference/value_matrices.h"

namespace velmor::fuzz {

// Hands out the input's bytes one at a time; 0 once they are used up, so any input is valid.
class ByteSource {
 public:
  ByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t next() { return position_ < size_ ? data_[position_++] : 0; }

  uint32_t nextWord() {
    uint32_t word = 0;
    for (int shift = 0; shift < 32; shift += 8) word |= static_cast<uint32_t>(next()) << shift;
    return word;
  }

  // The bytes not yet handed out.
  std::string_view rest() const {
    if (position_ >= size_) return {};
    return {reinterpret_cast<const char*>(data_ + position_), size_ - position_};
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// One scratch file per process, rewritten for every input and removed when the process ends.
// The path is never freed, so that it outlives every exit handler.
inline const std::string& scratchPath() {
  static const std::string* const path = [] {
    const std::string name = "velmor_fuzz_" + std::to_string(::getpid());
    auto* made = new std::string((std::filesystem::temp_directory_path() / name).string());
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove(scratchPath(), ignored);
    });
    return made;
  }();
  return *path;
}

// Writes the text to the scratch file and gives its path; aborts when it cannot, as no check
// could run.
inline const std::string& writeScratchFile(std::string_view text) {
  const std::string& path = scratchPath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::abort();
  }
  const size_t written = text.empty() ? 0 : std::fwrite(text.data(), 1, text.size(), file);
  if (std::fclose(file) != 0 || written != text.size()) {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

// The number of values of a case's row that the engines compare: the values, then for order 4
// the weighted values.
inline size_t comparedLength(const CaseRows& rows) {
  return rows.weighted ? 2 * rows.variableCount : rows.variableCount;
}

// Does row j strictly dominate row i, larger being better? Element by element, independent of
// the engines' kernels. With nothing to compare nothing dominates.
inline bool strictlyDominates(const CaseRows& rows, size_t j, size_t i) {
  const float* a = rows.row(j);
  const float* b = rows.row(i);
  bool better = false;
  for (size_t k = 0; k < comparedLength(rows); ++k) {
    if (a[k] < b[k]) return false;
    better = better || a[k] > b[k];
  }
  return better;
}

// What holds after every ranking run: case u in position u, every case on a level from 1 to the
// last, the levels used consecutive from 1, rank values that match the levels, and in a strict
// direction (rows oriented larger-is-better) every case placed and none dominated by a case on
// its own or a later level.
inline std::string checkLevels(const CaseVectors& cases, int32_t lastLevel, const CaseRows& rows, bool noRescale,
                               bool strict) {
  const size_t count = rows.caseCount;
  if (cases.caseNo.size() != count || cases.caseRank.size() != count || cases.caseRank01.size() != count ||
      cases.caseFlag.size() != count) {
    return "a case vector changed its length";
  }
  if (count == 0) return lastLevel == 0 ? "" : "no case, yet last level " + std::to_string(lastLevel);
  if (lastLevel < 1 || static_cast<size_t>(lastLevel) > count) {
    return "last level " + std::to_string(lastLevel) + " for " + std::to_string(count) + " cases";
  }
  std::vector<bool> used(static_cast<size_t>(lastLevel) + 1, false);
  for (size_t u = 0; u < count; ++u) {
    const std::string where = "case " + std::to_string(u) + ": ";
    const int32_t level = cases.caseRank[u];
    if (cases.caseNo[u] != static_cast<int32_t>(u)) return where + "case number " + std::to_string(cases.caseNo[u]);
    if (level < 1 || level > lastLevel) return where + "level " + std::to_string(level);
    used[static_cast<size_t>(level)] = true;
    const int32_t flag = cases.caseFlag[u];
    if (flag != 0 && flag != 1) return where + "flag " + std::to_string(flag);
    if (flag == 1 && level != lastLevel) return where + "unplaced but on level " + std::to_string(level);
    if (strict && flag != 0) return where + "left unplaced in a strict direction";
    const float value = cases.caseRank01[u];
    if (noRescale) {
      if (value != static_cast<float>(level)) return where + "rank value differs from its level";
    } else if (!(value >= 0.0f && value <= 1.0f) || (level == 1 && value != 1.0f) ||
               (level == lastLevel && lastLevel > 1 && value != 0.0f)) {
      return where + "rank value " + std::to_string(value) + " on level " + std::to_string(level);
    }
  }
  for (int32_t level = 1; level <= lastLevel; ++level) {
    if (!used[static_cast<size_t>(level)]) return "level " + std::to_string(level) + " holds no case";
  }
  if (!strict) return "";
  for (size_t i = 0; i < count; ++i) {
    for (size_t j = 0; j < count; ++j) {
      if (j != i && cases.caseRank[j] >= cases.caseRank[i] && strictlyDominates(rows, j, i)) {
        return "case " + std::to_string(i) + " on level " + std::to_string(cases.caseRank[i]) +
               " is dominated by case " + std::to_string(j) + " on level " + std::to_string(cases.caseRank[j]);
      }
    }
  }
  return "";
}

// Two runs must agree on every per-case result.
inline std::string compareCases(const CaseVectors& expected, const CaseVectors& actual, const char* what) {
  if (actual.caseNo != expected.caseNo) return std::string(what) + ": case numbers differ";
  if (actual.caseRank != expected.caseRank) return std::string(what) + ": levels differ";
  if (actual.caseRank01 != expected.caseRank01) return std::string(what) + ": rank values differ";
  if (actual.caseFlag != expected.caseFlag) return std::string(what) + ": flags differ";
  return "";
}

// Rows must keep their shape, keep the padding at zero and hold no NaN, which would make the
// exact comparisons of the engines meaningless.
inline std::string checkRows(const CaseRows& rows, const char* stage) {
  const std::string where = std::string("after ") + stage + ": ";
  if (rows.stride % rowAlignment != 0 || rows.stride < comparedLength(rows)) return where + "bad stride";
  if (rows.data.size() != rows.caseCount * rows.stride) return where + "data length differs from the shape";
  for (size_t c = 0; c < rows.caseCount; ++c) {
    const float* row = rows.row(c);
    for (size_t k = 0; k < rows.stride; ++k) {
      if (std::isnan(row[k])) return where + "NaN in case " + std::to_string(c) + " at " + std::to_string(k);
      if (k >= comparedLength(rows) && row[k] != 0.0f) return where + "padding not zero in case " + std::to_string(c);
    }
  }
  return "";
}

// Workers of the phases that split their work: two, so that the splits are exercised.
inline constexpr unsigned fuzzWorkers = 2;

// Every warning is one line that begins "Warning: ", and may be followed by hint lines.
inline std::string checkWarnings(const std::vector<std::string>& warnings) {
  for (size_t k = 0; k < warnings.size(); ++k) {
    const std::string& line = warnings[k];
    const bool wellStarted = isHintLine(line) ? k > 0 : line.rfind("Warning: ", 0) == 0;
    if (!wellStarted || line.find('\n') != std::string::npos) return "malformed warning: " + line;
  }
  return "";
}

// Tables at most this large are also ranked, by the fast engine and (strict directions) the
// sorting engine.
inline constexpr int32_t rankedCaseLimit = 64;

// The first byte chooses the layout (byte % 3), the direction (/3 % 4), the transform (/12 % 2,
// no noise so that every run repeats), rescaling (/24 % 2), the order, 2 or 4 (/48 % 2) and
// strict input checks (/96 % 2); the rest is the table. It is read, prepared and, when small,
// ranked. One order per input rather than both: every pass over the table sets up a reader of
// 1 MiB, the bulk of the time per input.
inline std::string fuzzInputTable(const uint8_t* data, size_t size) {
  ByteSource bytes(data, size);
  const uint8_t choice = bytes.next();
  SettingNumbers numbers;
  numbers.inputLayout = choice % 3;
  numbers.direction = choice / 3 % 4;
  numbers.transform = choice / 12 % 2;
  numbers.noRescale = choice / 24 % 2;
  numbers.order = choice / 48 % 2 == 0 ? 2 : 4;
  if (numbers.order == 4) numbers.direction &= 2;  // third order takes larger values as better only
  RunSettings settings = decodeSettings(numbers);
  settings.strictInput = choice / 96 % 2 != 0;
  const std::string& path = writeScratchFile(bytes.rest());

  const std::string run = "order " + std::to_string(settings.order.number) + ": ";
  InputTable table;
  std::ostringstream out;
  std::vector<std::string> warnings;
  if (MaybeError error = readInputTable(path, settings, out, table, warnings, fuzzWorkers)) {
    return error->message.empty() ? run + "an error without a message" : "";
  }
  if (std::string problem = checkWarnings(warnings); !problem.empty()) return run + problem;
  if (settings.strictInput && !warnings.empty()) return run + "a warning under strict input checks";
  const CaseRows& rows = table.rows;
  if (table.caseCount < 0 || table.variableCount < 0 || rows.caseCount != static_cast<size_t>(table.caseCount) ||
      rows.variableCount != static_cast<size_t>(table.variableCount) || rows.weighted != settings.order.isWeighted()) {
    return run + "rows shaped unlike the counts";
  }
  if (table.variableNames.size() < static_cast<size_t>(table.variableCount)) return run + "fewer names than variables";
  if (std::string problem = checkRows(rows, "loading"); !problem.empty()) return run + problem;
  prepareRows(table.rows, settings.order, settings.transform, fuzzWorkers);
  if (std::string problem = checkRows(rows, "preparing"); !problem.empty()) return run + problem;
  if (table.caseCount > rankedCaseLimit) return "";

  orientRows(table.rows, settings.direction);
  const bool strict = settings.direction.isStrict();
  RankingSettings ranking = rankingSettings(settings, table.caseCount, RankingEngine::windows, 1);
  CaseVectors fast = makeCaseVectors(table.caseCount);
  const int32_t lastLevel = rankCases(fast, rows, ranking, out);
  if (std::string problem = checkLevels(fast, lastLevel, rows, settings.noRescale, strict); !problem.empty()) {
    return run + "fast engine: " + problem;
  }
  if (!strict) return "";
  CaseVectors sorted = makeCaseVectors(table.caseCount);
  ranking.engine = RankingEngine::sort;
  ranking.threadCount = fuzzWorkers;
  const int32_t sortedLastLevel = rankCases(sorted, rows, ranking, out);
  if (sortedLastLevel != lastLevel) return run + "the sorting engine ends on another level";
  if (std::string problem = compareCases(fast, sorted, "sorting engine"); !problem.empty()) return run + problem;
  return "";
}

// A field that passes for a whole number is read as exactly that number; a reading under strict
// checks fails exactly when the reading without them warned.
inline std::string checkWholeNumbers(std::string_view text) {
  std::string problem;
  forEachLine(text, [&problem](std::string_view line) {
    if (!problem.empty() || !isWholeNumber(line)) return;
    std::string_view digits = trimmedField(line);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int32_t exact = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), exact);
    if (error != std::errc{} || end != digits.data() + digits.size() || exact != parseInteger(line)) {
      problem = "a whole number read as another: " + std::string(line);
    }
  });
  return problem;
}

inline std::string checkStrictParity(const MaybeError& strictError, const std::vector<std::string>& warnings) {
  if (strictError.has_value() != !warnings.empty()) return "strict checks disagree with the warnings";
  return "";
}

// The first byte gives the number of rank values: below 128 a small count (byte % 32), up to 254
// the next four bytes, 255 the largest size; the rest is the link file.
inline std::string fuzzLinkFile(const uint8_t* data, size_t size) {
  ByteSource bytes(data, size);
  const uint8_t choice = bytes.next();
  size_t recordCount = choice % 32;
  if (choice == 255) {
    recordCount = std::numeric_limits<size_t>::max();
  } else if (choice >= 128) {
    recordCount = bytes.nextWord();
  }
  const std::string& path = writeScratchFile(bytes.rest());

  LinkData link;
  link.gridSize = 77;
  link.cellIndex.assign(3, 5);  // whatever a caller held before must not survive
  std::vector<std::string> warnings;
  if (MaybeError error = readLinkFile(path, recordCount, false, link, warnings)) {
    return error->message.empty() ? "an error without a message" : "";
  }
  if (std::string problem = checkWarnings(warnings); !problem.empty()) return problem;
  if (std::string problem = checkWholeNumbers(bytes.rest()); !problem.empty()) return problem;
  {
    LinkData strictLink;
    std::vector<std::string> strictWarnings;
    const MaybeError strictError = readLinkFile(path, recordCount, true, strictLink, strictWarnings);
    if (std::string problem = checkStrictParity(strictError, warnings); !problem.empty()) return problem;
  }
  if (link.cellIndex.size() < recordCount && warnings.empty()) return "records on no cell without a warning";
  if (link.gridSize < 0) return "negative grid size " + std::to_string(link.gridSize);
  if (link.cellIndex.size() > recordCount) return "more records placed than rank values";
  if (link.cellIndex.size() > static_cast<size_t>(link.gridSize)) return "more records placed than grid cells";
  for (size_t i = 0; i < link.cellIndex.size(); ++i) {
    if (link.cellIndex[i] < 0 || link.cellIndex[i] >= link.gridSize) {
      return "record " + std::to_string(i) + " in cell " + std::to_string(link.cellIndex[i]) + " of " +
             std::to_string(link.gridSize);
    }
  }
  return "";
}

// The first byte gives the number of cases (byte % 16), case c having the rank value c + 1 so
// that every record's value names its case; the rest is the group file, read in layout 1.
inline std::string fuzzGroupFile(const uint8_t* data, size_t size) {
  ByteSource bytes(data, size);
  const size_t caseCount = bytes.next() % 16;
  std::vector<float> caseRank01(caseCount);
  for (size_t c = 0; c < caseCount; ++c) caseRank01[c] = static_cast<float>(c + 1);
  // The largest identifier sizes the record array (up to 8 GiB for the largest 32-bit one, which
  // the reader allows within the machine's memory); beyond a few million identifiers nothing new
  // is exercised, so such inputs are passed over.
  bool hugeIdentifier = false;
  forEachLine(bytes.rest(), [&hugeIdentifier](std::string_view line) {
    hugeIdentifier = hugeIdentifier || (!line.empty() && parseInteger(line) > (int32_t{1} << 22));
  });
  if (hugeIdentifier) return "";
  const std::string& path = writeScratchFile(bytes.rest());

  GroupRecords groups;
  groups.members.assign(2, GroupMember{1, 3});  // whatever a caller held before must not survive
  std::vector<std::string> warnings;
  if (MaybeError error = readGroupFile(path, caseCount, false, groups, warnings)) {
    return error->message.empty() ? "an error without a message" : "";
  }
  if (std::string problem = checkWarnings(warnings); !problem.empty()) return problem;
  if (std::string problem = checkWholeNumbers(bytes.rest()); !problem.empty()) return problem;
  {
    GroupRecords strictGroups;
    std::vector<std::string> strictWarnings;
    const MaybeError strictError = readGroupFile(path, caseCount, true, strictGroups, strictWarnings);
    if (std::string problem = checkStrictParity(strictError, warnings); !problem.empty()) return problem;
  }
  std::ostringstream out;
  std::vector<float> recordRank(4, -1.0f);
  buildRecordRank(InputLayout{1}, caseRank01, groups, out, recordRank);
  if (out.str() != "\n" + std::to_string(caseCount) + "\n") return "count line " + out.str();
  for (size_t record = 0; record < recordRank.size(); ++record) {
    const float value = recordRank[record];
    if (value != 0.0f && !(value >= 1.0f && value <= static_cast<float>(caseCount) && value == std::floor(value))) {
      return "record " + std::to_string(record) + " has the value " + std::to_string(value);
    }
  }
  return "";
}

// The values the engines target builds its cases from: small steps so that ties are common,
// signed zeros, a denormal, and magnitudes whose preparation overflows to infinity.
inline constexpr float engineValues[] = {0.0f,  1.0f,  2.0f,    3.0f,   -1.0f, -2.0f, 0.5f,     -0.0f,
                                         1e-45f, 100.0f, 1.5f, 2.5f, 7.0f, 1e30f, 3.4e38f, -3.4e38f};

// Builds a small matrix from the bytes and ranks it with the reference engine and the fast
// engine, which must agree on every result and console byte; the levels must satisfy
// checkLevels, and in a strict direction the sorting engine must give the same levels.
// Byte 0: order (% 4), direction (/4 % 4, order 4 only 0 and 2), rescaling (/16 % 2), whether the
// values are prepared (/32 % 2), the transform when they are (/64 % 2). Then the number of cases
// (% 81), of variables (% 11), the window size (1 + % 40), the number of distinct values (1 + % 6)
// and those values; then per case a byte that either copies an earlier case (% 4 == 0) or is
// followed by one byte per value.
inline std::string fuzzEngines(const uint8_t* data, size_t size) {
  ByteSource bytes(data, size);
  const uint8_t choice = bytes.next();
  RankingSettings ranking;
  ranking.order.number = 1 + choice % 4;
  ranking.direction.number = choice / 4 % 4;
  if (ranking.order.isWeighted()) ranking.direction.number &= 2;
  ranking.noRescale = choice / 16 % 2 != 0;
  const bool prepared = choice / 32 % 2 != 0;
  const Transform transform{choice / 64 % 2};
  const size_t caseCount = bytes.next() % 81;
  const size_t variableCount = bytes.next() % 11;
  ranking.windowSize = 1 + bytes.next() % 40;
  ranking.threadCount = 1;
  const size_t distinct = 1 + bytes.next() % 6;
  std::vector<float> levels(distinct);
  for (float& value : levels) value = engineValues[bytes.next() % std::size(engineValues)];

  CaseRows rows;
  shapeCaseRows(rows, caseCount, variableCount, ranking.order.isWeighted());
  // Unprepared rows fill the weighted part too, as a prepared matrix would hold it.
  const size_t filled = prepared ? variableCount : comparedLength(rows);
  for (size_t c = 0; c < caseCount; ++c) {
    const uint8_t shape = bytes.next();
    float* row = rows.row(c);
    if (c > 0 && shape % 4 == 0) {
      const float* source = rows.row(shape / 4 % c);
      std::copy(source, source + rows.stride, row);
      continue;
    }
    for (size_t k = 0; k < filled; ++k) row[k] = levels[bytes.next() % distinct];
  }
  if (prepared) prepareRows(rows, ranking.order, transform, fuzzWorkers);

  const std::string run = "order " + std::to_string(ranking.order.number) + ", direction " +
                          std::to_string(ranking.direction.number) + ", " + std::to_string(caseCount) + " cases, " +
                          std::to_string(variableCount) + " variables, window " +
                          std::to_string(ranking.windowSize) + ": ";
  const auto count = static_cast<int32_t>(caseCount);
  const bool strict = ranking.direction.isStrict();

  ValueMatrix valueMatrix;
  ValueMatrix weightedMatrix;
  toValueMatrices(rows, valueMatrix, weightedMatrix);
  CaseVectors reference = makeCaseVectors(count);
  std::ostringstream referenceConsole;
  const int32_t referenceLastLevel =
      rankByReference(reference, valueMatrix, weightedMatrix, ranking, referenceConsole);

  orientRows(rows, ranking.direction);
  CaseVectors fast = makeCaseVectors(count);
  std::ostringstream fastConsole;
  const int32_t fastLastLevel = rankCases(fast, rows, ranking, fastConsole);

  if (fastLastLevel != referenceLastLevel) return run + "the fast engine ends on another level";
  if (std::string problem = compareCases(reference, fast, "fast engine"); !problem.empty()) return run + problem;
  if (fastConsole.str() != referenceConsole.str()) return run + "the fast engine's console output differs";
  // The small tables here rarely make the run follow the moving cases of its first level by itself.
  ranking.firstLevel = FirstLevelMethod::followMovingCases;
  CaseVectors following = makeCaseVectors(count);
  std::ostringstream followingConsole;
  if (rankCases(following, rows, ranking, followingConsole) != referenceLastLevel) {
    return run + "the fast engine following the moving cases ends on another level";
  }
  if (std::string problem = compareCases(reference, following, "fast engine following the moving cases");
      !problem.empty()) {
    return run + problem;
  }
  if (followingConsole.str() != referenceConsole.str()) {
    return run + "the fast engine's console output differs when it follows the moving cases";
  }
  ranking.firstLevel = FirstLevelMethod::automatic;
  if (std::string problem = checkLevels(reference, referenceLastLevel, rows, ranking.noRescale, strict);
      !problem.empty()) {
    return run + problem;
  }
  if (!strict) return "";
  CaseVectors sorted = makeCaseVectors(count);
  std::ostringstream sortedConsole;
  ranking.engine = RankingEngine::sort;
  ranking.threadCount = fuzzWorkers;
  const int32_t sortedLastLevel = rankCases(sorted, rows, ranking, sortedConsole);
  if (sortedLastLevel != referenceLastLevel) return run + "the sorting engine ends on another level";
  if (std::string problem = compareCases(reference, sorted, "sorting engine"); !problem.empty()) return run + problem;
  return "";
}

// For the fuzz targets: a broken invariant ends the process as a crash would.
inline void abortOnProblem(const std::string& problem) {
  if (problem.empty()) return;
  std::fprintf(stderr, "Broken invariant: %s\n", problem.c_str());
  std::abort();
}

}  // namespace velmor::fuzz
