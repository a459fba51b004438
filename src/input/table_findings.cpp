/*
 * Turns what the passes over a table counted into reports for the user. Each report says where the
 * first occurrence stands, how the input was treated and, where one is known, a hint at the cause,
 * often a layout with another separator. Findings from one table are sorted by place in the file;
 * the reports on a single column, a raster or the screening's outcome are built on their own.
 * Nothing here reads the file: functions work from findings, counts or one token.
 */
#include "input/table_findings.h"

#include <algorithm>
#include <sstream>
#include <string_view>

#include "input/parse_value.h"
#include "input/text_lines.h"

namespace velmor {
namespace {

const char* separatorName(char separator) {
  return separator == '\t' ? "tabs" : separator == ',' ? "commas" : "spaces";
}

// When a token holds the separator of another layout, the table was likely read in the wrong
// layout: says which separator the layout takes.
std::string layoutHint(std::string_view token, InputLayout inputLayout) {
  // Padding blanks are trimmed so that they don't pass for a separator. A token of blanks alone
  // has no first non-blank: the clamp to its size keeps substr in range and leaves an empty text,
  // which gives no hint.
  const size_t first = std::min(token.find_first_not_of(" \t"), token.size());
  const std::string_view trimmed = token.substr(first, token.find_last_not_of(" \t") + 1 - first);
  // The first separator found wins: under the tab layout, "1, 2" is reported as holding commas,
  // though it holds a space too.
  for (const char separator : {'\t', ',', ' '}) {
    if (separator == inputLayout.separator() || trimmed.find(separator) == std::string_view::npos) continue;
    return "layout " + std::to_string(inputLayout.number) + " separates values by " +
           separatorName(inputLayout.separator()) + ", not " + separatorName(separator) + ": see --layout";
  }
  return {};
}

// A token as a finding shows it: a long one (a whole row read as one token, say) cut short.
std::string shownToken(const std::string& token) {
  // The limit includes the dots: a token of 41 characters shows its first 37 and "...".
  constexpr size_t longest = 40;
  return token.size() <= longest ? token : token.substr(0, longest - 3) + "...";
}

FindingReport notNumberReport(const std::string& path, InputLayout inputLayout, const Finding& found) {
  std::ostringstream value;
  // The finding keeps only the token, so it is parsed again to show the number it was read as.
  value << parseValue(found.token);
  return {"Value not a number in " + path + ", line " + std::to_string(found.fileLine) + ", column " +
              std::to_string(found.column + 1) + ": " + shownToken(found.token),
          "read as " + value.str(), layoutHint(found.token, inputLayout), suchCount(found.count, "value")};
}

// Only rows of a differing length are counted, so one that isn't shorter is longer. Against 5
// columns, a row of 3 reads its missing values as 0, and a row of 7 has those after column 5
// ignored. The length told is that of the first such row; the others only add to the count.
FindingReport rowLengthReport(const std::string& path, InputLayout inputLayout, size_t columnCount,
                              const Finding& found) {
  const auto rowTokens = static_cast<size_t>(found.number);
  return {"Row length differs from the " + std::string(inputLayout.hasHeader() ? "header" : "first row") + " in " +
              path + ", line " + std::to_string(found.fileLine) + ": " + std::to_string(rowTokens) +
              (rowTokens == 1 ? " value" : " values") + " instead of " + std::to_string(columnCount),
          rowTokens < columnCount ? "missing values read as 0"
                                  : "values after column " + std::to_string(columnCount) + " ignored",
          "", suchCount(found.count, "row")};
}

FindingReport indentedRowReport(const std::string& path, const Finding& found) {
  // A skipped line takes no case index, hence the shift of the rows after it.
  return {"Indented row skipped as a comment in " + path + ", line " + std::to_string(found.fileLine),
          "the rows after it move up one case", "lines beginning with a space are comments",
          suchCount(found.count, "line")};
}

// The layout that separates values by separator.
InputLayout layoutSeparatedBy(char separator) { return InputLayout{separator == ',' ? 1 : separator == ' ' ? 2 : 0}; }

}  // namespace

// Tries tabs, commas, then spaces, passing over the layout's own separator, and takes the first
// split that fits. Under the tab layout "1,2,3" gives layout 1 and 3 numbers.
std::optional<OtherLayoutRow> otherLayoutSplit(std::string_view token, InputLayout inputLayout) {
  std::vector<std::string_view> parts;
  for (const char separator : {'\t', ',', ' '}) {
    if (separator == inputLayout.separator()) continue;
    splitTokens(token, separator, parts);
    // A single part means that the separator doesn't occur in the token.
    if (parts.size() < 2) continue;
    // One part that is not a number rejects the split, so text with a comma in it doesn't suggest
    // another layout.
    const bool allNumbers =
        std::all_of(parts.begin(), parts.end(), [](std::string_view part) { return parseToken(part).isNumber; });
    if (allNumbers) return OtherLayoutRow{layoutSeparatedBy(separator), parts.size()};
  }
  return std::nullopt;
}

FindingReport oneColumnReport(const std::string& path, InputLayout inputLayout, const OtherLayoutRow& row) {
  const InputLayout fits = row.layout;
  const char* separators = separatorName(fits.separator());
  // The advice mentions the header because switching layouts also changes whether the first line
  // is read as names or as a case.
  return {"Table " + path + " is one column under layout " + std::to_string(inputLayout.number) +
              ", but its first row splits at " + separators + " into " + std::to_string(row.numbers) + " numbers",
          "ranked by that one column", "layout " + std::to_string(fits.number) + " separates values by " + separators,
          "",
          {"--layout " + std::to_string(fits.number) + " reads it" +
           (fits.hasHeader() ? " (after a header line)" : " (it takes no header line: the first line is a case)")}};
}

FindingReport rasterFileReport(const std::string& path, std::string_view format) {
  return {"File " + path + " is a " + std::string(format) + " raster", "read as a text table", "see --raster", "",
          {"velmor --raster " + path + " OutputPrefix ranks its bands, pixel by pixel"}};
}

std::vector<FindingReport> screeningReports(const std::string& path, int32_t variableCount, int32_t caseCount) {
  if (variableCount == 1) return {{"Only one variable varies in " + path, "the levels are the order of its values", "", ""}};
  // Fewer than two cases leave nothing to compare, so a lack of varying columns is not reported
  // for them.
  if (variableCount == 0 && caseCount >= 2) return {{"No variable varies in " + path, "every case is on level 1", "", ""}};
  return {};
}

std::vector<FindingReport> tableFindingReports(const std::string& path, InputLayout inputLayout,
                                               size_t columnCount, const TableFindings& findings) {
  // Each report travels with a pointer to its finding, whose line and column the sort needs. The
  // pointers lead into the caller's findings, which outlive this vector.
  std::vector<std::pair<const Finding*, FindingReport>> found;
  if (findings.notNumbers.count > 0) {
    found.emplace_back(&findings.notNumbers, notNumberReport(path, inputLayout, findings.notNumbers));
  }
  if (findings.rowLengths.count > 0) {
    found.emplace_back(&findings.rowLengths, rowLengthReport(path, inputLayout, columnCount, findings.rowLengths));
  }
  if (findings.indentedRows.count > 0) {
    found.emplace_back(&findings.indentedRows, indentedRowReport(path, findings.indentedRows));
  }
  // Row lengths are recorded at column 0, so a short row comes before a bad value further along
  // the same line. On a tie the stable sort keeps the order of insertion, the bad value first.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return std::pair(a.first->fileLine, a.first->column) < std::pair(b.first->fileLine, b.first->column);
  });
  std::vector<FindingReport> reports;
  for (auto& [finding, report] : found) reports.push_back(std::move(report));
  return reports;
}

}  // namespace velmor
