/*
 * Collects doubtful input and puts it into words. Readers count occurrences into a Finding, parts
 * counted apart are merged, and the reader then builds FindingReports from them. giveFindings
 * turns those reports into either one error or a series of warnings.
 */
#include "input/input_findings.h"

#include <cctype>
#include <utility>

namespace velmor {

void countFinding(Finding& finding, uint64_t fileLine, size_t column, std::string_view token, int64_t number) {
  if (finding.count++ == 0) {
    finding.fileLine = fileLine;
    finding.column = column;
    // Copied into a string of its own, as a view into the reader's line need not outlast that
    // line.
    finding.token = token;
    finding.number = number;
  }
}

void addFinding(Finding& finding, Finding other) {
  if (other.count == 0) return;
  // Summed before the move below, which overwrites finding together with its count.
  const uint64_t count = finding.count + other.count;
  const bool otherFirst = finding.count == 0 || std::pair(other.fileLine, other.column) <
                                                    std::pair(finding.fileLine, finding.column);
  if (otherFirst) finding = std::move(other);
  finding.count = count;
}

std::string warningLine(const FindingReport& report) {
  // The what of an error begins a sentence; here it follows "Warning: ".
  std::string line = "Warning: " + report.what;
  const size_t first = std::string_view("Warning: ").size();
  // The cast to unsigned char is required: tolower is undefined for negative char values other
  // than EOF.
  if (line.size() > first) line[first] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[first])));
  std::string notes;
  for (const std::string* note : {&report.consequence, &report.hint, &report.count}) {
    if (note->empty()) continue;
    // The separator is put before every note but the first, so empty notes leave no stray "; ".
    notes += (notes.empty() ? "" : "; ") + *note;
  }
  return notes.empty() ? line : line + " (" + notes + ")";
}

std::string errorLine(const FindingReport& report) {
  return report.hint.empty() ? report.what : report.what + " (" + report.hint + ")";
}

MaybeError giveFindings(const std::vector<FindingReport>& reports, bool strictInput,
                        std::vector<std::string>& warnings) {
  // With strictInput nothing is added to warnings, and later reports are dropped.
  if (strictInput && !reports.empty()) return Error{errorLine(reports.front()), reports.front().hintLines};
  for (const FindingReport& report : reports) {
    warnings.push_back(warningLine(report));
    for (const std::string& hint : report.hintLines) warnings.push_back(hintLine(hint));
  }
  return std::nullopt;
}

std::string suchCount(uint64_t count, std::string_view noun) {
  return std::to_string(count) + " such " + std::string(noun) + (count == 1 ? "" : "s") + " in the file";
}

}  // namespace velmor
