// A run watched on a terminal: the real binary writes to a pseudo-terminal, and the screen it
// leaves shows the progress display as a log of the same run reads, the last progress line's
// counts and nothing of the older lines. Apart from erasing the line before each redraw, the
// terminal gets the bytes a pipe gets.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "support/terminal_process.h"
#include "support/terminal_screen.h"
#include "support/velmor_process.h"

namespace {

using velmor::testing::runVelmor;
using velmor::testing::runVelmorOnTerminal;
using velmor::testing::ScratchFolder;
using velmor::testing::screenLines;

const std::string eraseLine = "\x1b[K";

// A table of 3000 cases of 6 percentiles and its link file: enough cases that the first sweeps
// keep hundreds of survivors and the last ones a few, so the progress line gets shorter.
// The values come from a fixed sequence, the same on every machine.
void writeTable(const ScratchFolder& folder) {
  constexpr int caseCount = 3000;
  uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % 1000);
  };
  std::string table = "P1\tP2\tP3\tP4\tP5\tP6\n";
  std::string links = "cells\t" + std::to_string(caseCount) + "\n";
  for (int c = 0; c < caseCount; ++c) {
    int value = next();
    for (int column = 0; column < 6; ++column) {
      value += next() / 10;  // percentiles rise along the row
      table += std::to_string(value) + (column == 5 ? "\n" : "\t");
    }
    links += "case" + std::to_string(c) + "\t" + std::to_string(c) + "\n";
  }
  folder.write("table.txt", table);
  folder.write("links.txt", links);
}

std::string maskTimestamps(const std::string& text) {
  static const std::regex timestamp(R"(\d+/\d+/\d+ at \d+:\d+:\d+)");
  return std::regex_replace(text, timestamp, "<time>");
}

std::string withoutErasing(std::string text) {
  for (size_t at = text.find(eraseLine); at != std::string::npos; at = text.find(eraseLine, at)) {
    text.erase(at, eraseLine.size());
  }
  return text;
}

// The log with the progress display cut down to its closing line: everything from the first
// redraw up to the last one's return to the line start is left out.
std::string withLastRedrawOnly(const std::string& log) {
  const size_t first = log.find_first_of("\b\r");
  const size_t last = log.find_last_of("\b\r");
  if (first == std::string::npos) return log;
  return log.substr(0, first) + log.substr(last + 1);
}

struct TerminalCase {
  const char* name;
  std::vector<std::string> options;
  bool olderDigitsShowWithoutErasing;  // the counts of this run get shorter from line to line
};

const TerminalCase terminalCases[] = {
    {"windows, SSD, strict", {"--direction", "2"}, true},
    {"windows, TSD, strict", {"--order", "4", "--direction", "2"}, true},
    {"windows, FSD, strict, smaller better", {"--order", "1", "--direction", "3"}, true},
    {"sort engine", {"--engine", "sort", "--direction", "2"}, false},
};

TEST(TerminalRun, ScreenShowsTheCountsOfTheLog) {
  for (const TerminalCase& test : terminalCases) {
    SCOPED_TRACE(test.name);
    ScratchFolder folder;
    writeTable(folder);
    std::vector<std::string> arguments = test.options;
    arguments.insert(arguments.end(), {"table.txt", "run_", "links.txt"});
    const velmor::testing::ProcessResult piped = runVelmor(arguments, folder.path());
    ASSERT_EQ(piped.exitCode, 0) << piped.errors;
    ASSERT_EQ(piped.errors, "");
    const velmor::testing::ProcessResult watched = runVelmorOnTerminal(arguments, folder.path());
    ASSERT_EQ(watched.exitCode, 0) << watched.output;

    const std::string log = maskTimestamps(piped.output);
    const std::string screenBytes = maskTimestamps(watched.output);
    ASSERT_EQ(log.find('\x1b'), std::string::npos) << "a pipe gets no escape sequence";
    ASSERT_NE(log.find_first_of("\b\r"), std::string::npos) << "the run showed no progress line";
    EXPECT_NE(screenBytes.find(eraseLine), std::string::npos);
    EXPECT_EQ(withoutErasing(screenBytes), log) << "the terminal gets the pipe's bytes besides the erasing";

    const std::vector<std::string> expected = screenLines(withLastRedrawOnly(log));
    EXPECT_EQ(screenLines(screenBytes), expected);
    if (test.olderDigitsShowWithoutErasing) {
      EXPECT_NE(screenLines(log), expected) << "the table must make the progress line shorter";
    }
  }
}

}  // namespace
