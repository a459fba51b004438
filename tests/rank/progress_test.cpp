// The progress display: its bytes for a file or a pipe, and what a terminal shows of a line
// redrawn over a longer one.
#include "rank/progress.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/terminal_screen.h"

namespace velmor {
namespace {

using testing::screenLines;

const std::string eraseLine = "\x1b[K";

std::string backspaces(int count) { return std::string(static_cast<size_t>(count), '\b'); }

struct TextsCase {
  const char* name;
  const ProgressTexts& texts;
  const char* lineRest;   // after the backspaces, for level 7, 62.5% and the counts 1146 113 138 9
  const char* finalRest;  // after the backspaces, for level 7 and the counts 1 1 1 0
};

const TextsCase textsCases[] = {
    {"orders 1 to 3", dominanceProgressTexts, " Rank 7 - 62.5% done     \t N(points):\t1146\t113\t138\t9  ",
     " Rank 7 - 100% done     \t N(points):\t1\t1\t1\t0  \n"},
    {"order 4", tsdProgressTexts, " Rank 7 - 62.5% done  \t N(points):\t1146\t113\t138\t9  ",
     " Rank 7 - 100% done  \t N(points):\t1\t1\t1\t0  \n"},
};

const SweepCounts wideCounts{1146, 113, 138, 9};
const SweepCounts narrowCounts{1, 1, 1, 0};

TEST(Progress, FileOrPipeGetsBackspacesAndPiecesOnly) {
  for (const TextsCase& test : textsCases) {
    SCOPED_TRACE(test.name);
    std::ostringstream out;
    printProgressLine(out, test.texts, ConsoleKind::fileOrPipe, 7, 62.5, wideCounts);
    EXPECT_EQ(out.str(), backspaces(test.texts.backspaces) + test.lineRest);
    std::ostringstream closing;
    printFinalProgressLine(closing, test.texts, ConsoleKind::fileOrPipe, 7, narrowCounts);
    EXPECT_EQ(closing.str(), backspaces(test.texts.backspaces) + test.finalRest);
  }
}

TEST(Progress, TerminalErasesTheOldLineBeforeThePieces) {
  for (const TextsCase& test : textsCases) {
    SCOPED_TRACE(test.name);
    std::ostringstream out;
    printProgressLine(out, test.texts, ConsoleKind::terminal, 7, 62.5, wideCounts);
    EXPECT_EQ(out.str(), backspaces(test.texts.backspaces) + eraseLine + test.lineRest);
    std::ostringstream closing;
    printFinalProgressLine(closing, test.texts, ConsoleKind::terminal, 7, narrowCounts);
    EXPECT_EQ(closing.str(), backspaces(test.texts.backspaces) + eraseLine + test.finalRest);
  }
}

TEST(Progress, SortLinesOnAFileOrPipeAndOnATerminal) {
  struct Case {
    ConsoleKind console;
    const char* line;
    const char* closing;
  };
  const Case cases[] = {
      {ConsoleKind::fileOrPipe, "\r Rank 734 - 45.0% done  ", "\r Rank 7400 - 100% done    \n"},
      {ConsoleKind::terminal, "\r\x1b[K Rank 734 - 45.0% done  ", "\r\x1b[K Rank 7400 - 100% done    \n"},
  };
  for (const Case& test : cases) {
    std::ostringstream out;
    printSortProgressLine(out, test.console, 734, 45.0);
    EXPECT_EQ(out.str(), test.line);
    std::ostringstream closing;
    printSortFinalLine(closing, test.console, 7400);
    EXPECT_EQ(closing.str(), test.closing);
  }
}

// The header, a line of wide counts and the closing line of narrow ones, as a run prints them.
std::string printedRun(const ProgressTexts& texts, ConsoleKind console) {
  std::ostringstream out;
  printProgressHeader(out);
  printProgressLine(out, texts, console, 6, 50.0, wideCounts);
  printProgressLine(out, texts, console, 7, 100.0, SweepCounts{12, 3, 2, 2});
  printFinalProgressLine(out, texts, console, 7, narrowCounts);
  return out.str();
}

TEST(Progress, TerminalShowsTheCountsOfTheLastLineOnly) {
  for (const TextsCase& test : textsCases) {
    SCOPED_TRACE(test.name);
    // What a reader of a log sees of the closing line: its pieces on a line of their own.
    const std::string logLine = screenLines(test.finalRest).front();
    EXPECT_NE(logLine.find("N(points):     1       1       1       0"), std::string::npos) << logLine;

    const std::vector<std::string> terminal = screenLines(printedRun(test.texts, ConsoleKind::terminal));
    ASSERT_EQ(terminal.size(), 3u);
    EXPECT_EQ(terminal[1], logLine);
    EXPECT_EQ(terminal[2], "");

    // Without the erasing the older digits show through the tabs: the reason for it.
    const std::vector<std::string> backspacesOnly = screenLines(printedRun(test.texts, ConsoleKind::fileOrPipe));
    ASSERT_EQ(backspacesOnly.size(), 3u);
    EXPECT_NE(backspacesOnly[1], logLine);
  }
}

TEST(Progress, ScreenEmulation) {
  struct Case {
    const char* bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"abc", {"abc"}},
      {"abc\bX", {"abX"}},
      {"\b\bab", {"ab"}},
      {"a\tb", {"a       b"}},
      {"12345678\tb", {"12345678        b"}},
      {"abcdef\rXY", {"XYcdef"}},
      {"abcdef\rXY\x1b[K", {"XY"}},
      {"abcdef\r\x1b[K\tX", {"        X"}},
      {"abc\ndef", {"abc", "def"}},
      {"ab\x1b[1mc", {"ab<ESC>[1mc"}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(screenLines(test.bytes), test.lines) << test.bytes;
  }
}

}  // namespace
}  // namespace velmor
