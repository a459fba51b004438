// Runs the velmor binary on every fixture folder of tests/data and compares its console output,
// exit code and result files with the folder's expected ones, byte for byte.
//
// A fixture folder holds:
//   args                 one command-line argument per line; {in} stands for the folder itself,
//                        {out} for the run's fresh output folder (also its working directory)
//   expected_stdout      the standard output, timestamps written as <time>
//   expected_stderr      the standard error (an absent file means empty)
//   expected_exit_code   the exit code in decimal
//   expected/<name>      every file the run must leave in the output folder, and no other
// The expected console texts may hold {in} and {out} too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_folder.h"
#include "support/velmor_process.h"

namespace {

namespace fs = std::filesystem;

const fs::path dataFolder = VELMOR_TEST_DATA;

// Binary mode keeps line ends and control bytes as they are, which a comparison byte for byte
// needs. A file that cannot be opened gives false and leaves content untouched; the caller relies
// on this for an absent expected_stderr, which stays empty.
bool readWholeFile(const fs::path& path, std::string& content) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return false;
  content.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  return true;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that itself contains the
  // searched text is not replaced again. The searched text must not be empty, as an empty one is
  // found at every place and the loop would not end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Applied to the actual output only, as the expected texts hold <time> already: "2013/3/5 at
// 9:7:3" becomes "<time>". The pattern is static so that it is compiled once and not for each
// stream of each case.
std::string maskTimestamps(const std::string& text) {
  static const std::regex timestamp(R"(\d+/\d+/\d+ at \d+:\d+:\d+)");
  return std::regex_replace(text, timestamp, "<time>");
}

// Control characters as escapes, so that backspaces and tabs stay visible in a message.
std::string escapeBytes(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string shown;
  for (const char character : bytes) {
    // A plain char may be signed, and a byte from 0x80 up would then be negative and give a wrong
    // index into digits. As unsigned, 0xE9 splits into 14 and 9 and is shown as \xE9.
    const auto code = static_cast<unsigned char>(character);
    switch (character) {
      case '\b': shown += "\\b"; break;
      case '\t': shown += "\\t"; break;
      case '\n': shown += "\\n"; break;
      case '\r': shown += "\\r"; break;
      // The backslash is doubled so that a real backslash followed by an n does not look like a
      // line end.
      case '\\': shown += "\\\\"; break;
      default:
        if (code < 0x20 || code >= 0x7F) {
          shown += "\\x";
          shown += digits[code >> 4];
          shown += digits[code & 0x0F];
        } else {
          shown += character;
        }
    }
  }
  return shown;
}

// Empty when equal; otherwise where the two differ first, with some bytes around that place.
std::string describeDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return {};
  // With both ends given, the search stops at the end of the shorter text. If one text is the
  // beginning of the other, the offset is therefore the length of the shorter one.
  const auto firstDifference = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const auto offset = static_cast<size_t>(firstDifference.first - expected.begin());
  constexpr size_t before = 40;
  constexpr size_t after = 60;
  // The test before the subtraction keeps the unsigned result from wrapping near the start of the
  // text. Offset 100 gives start 60 and an excerpt of up to 100 bytes, 40 before the difference
  // and 60 from it on; offset 10 gives start 0 and up to 70 bytes.
  const size_t start = offset > before ? offset - before : 0;
  const auto excerpt = [&](const std::string& bytes) {
    const std::string_view shown =
        std::string_view(bytes).substr(std::min(start, bytes.size()), offset - start + after);
    // Dots mark only a side where bytes were cut off, so an excerpt without them at its end shows
    // that the text ends there.
    return std::string(start > 0 ? "..." : "") + escapeBytes(shown) +
           (start + shown.size() < bytes.size() ? "..." : "");
  };
  std::ostringstream message;
  message << "first difference at byte " << offset << " (expected " << expected.size() << " bytes, got "
          << actual.size() << ")\n"
          << "  expected: " << excerpt(expected) << "\n"
          << "  actual:   " << excerpt(actual);
  return message.str();
}

// The text is split before the placeholders are filled in, so a folder's path stays within its
// argument whatever characters it has. An empty line is an empty argument, while a line end after
// the last line adds none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> readArguments(const std::string& text, const std::string& inputFolder,
                                       const std::string& outputFolder) {
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string argument = text.substr(start, end - start);
    argument = replaceAll(argument, "{in}", inputFolder);
    argument = replaceAll(argument, "{out}", outputFolder);
    arguments.push_back(argument);
    start = end + 1;
  }
  return arguments;
}

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a data folder that cannot be opened gives an empty list instead of an
  // exception while the tests are being registered; the AreFound test then reports it.
  for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder, error)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    if (name == "unit" || name == "input_checks") continue;  // fixtures of tests of their own
    names.push_back(name);
  }
  // The order of a directory's entries is unspecified; sorting keeps the order of the cases the
  // same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> fileNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // A case whose run leaves no files needs no expected folder: its absence means an empty list.
  if (!fs::is_directory(folder, error)) return names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, error)) {
    // Names are relative to the folder and written with '/', so the expected and the output folder
    // give equal names for equal files, those in subfolders included. Folders themselves are not
    // listed, so an empty one goes unnoticed.
    if (!entry.is_directory()) names.push_back(fs::relative(entry.path(), folder).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Makes one line of a list, so that a mismatch shows both sets of files in full.
std::string joinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined.empty() ? "(none)" : joined;
}

class EndToEnd : public testing::TestWithParam<std::string> {};

// Reads the fixture, runs the program in a folder of its own, then compares the console, the exit
// code and the files. What the comparison cannot do without is asserted and ends the test; the
// comparisons themselves are expectations, so one run reports all the streams and files that
// differ.
TEST_P(EndToEnd, MatchesExpectedOutputs) {
  const std::string caseName = GetParam();
  const fs::path caseFolder = dataFolder / caseName;
  SCOPED_TRACE("case " + caseName);

  std::string argumentText;
  ASSERT_TRUE(readWholeFile(caseFolder / "args", argumentText)) << "case " << caseName << ": no args file";
  std::string expectedOutput;
  ASSERT_TRUE(readWholeFile(caseFolder / "expected_stdout", expectedOutput))
      << "case " << caseName << ": no expected_stdout file";
  std::string expectedError;
  readWholeFile(caseFolder / "expected_stderr", expectedError);  // absent: empty
  std::string exitCodeText;
  ASSERT_TRUE(readWholeFile(caseFolder / "expected_exit_code", exitCodeText))
      << "case " << caseName << ": no expected_exit_code file";
  const int expectedExitCode = std::stoi(exitCodeText);

  const velmor::testing::ScratchFolder outputFolder;
  const std::string inputPath = caseFolder.string();
  const std::string outputPath = outputFolder.path().string();

  const velmor::testing::ProcessResult run =
      velmor::testing::runVelmor(readArguments(argumentText, inputPath, outputPath), outputFolder.path());
  // Checked before anything else, because a process ended by a signal has no exit code of its own
  // and its output may be cut short.
  ASSERT_EQ(run.signal, 0) << "case " << caseName << ": the run ended by a signal";

  // Each side is brought to a common form: the expected text gets the real folder paths, the
  // actual one loses its timestamps. The expected text is taken by value because it is changed
  // here.
  const auto expectConsole = [&](const std::string& streamName, std::string expected, const std::string& actual) {
    expected = replaceAll(replaceAll(expected, "{in}", inputPath), "{out}", outputPath);
    const std::string difference = describeDifference(expected, maskTimestamps(actual));
    EXPECT_TRUE(difference.empty()) << "case " << caseName << ", " << streamName << ": " << difference;
  };
  expectConsole("standard output", expectedOutput, run.output);
  expectConsole("standard error", expectedError, run.errors);
  EXPECT_EQ(run.exitCode, expectedExitCode) << "case " << caseName << ": exit code";

  const fs::path expectedFolder = caseFolder / "expected";
  const std::vector<std::string> expectedFiles = fileNames(expectedFolder);
  const std::vector<std::string> actualFiles = fileNames(outputFolder.path());
  // This is the only check that notices a surplus file, as the loop below goes through the
  // expected names alone.
  EXPECT_EQ(joinNames(actualFiles), joinNames(expectedFiles)) << "case " << caseName << ": files left by the run";
  for (const std::string& name : expectedFiles) {
    // A missing file was reported with the list of names above; skipping it lets the other files
    // still be compared.
    if (std::find(actualFiles.begin(), actualFiles.end(), name) == actualFiles.end()) continue;
    std::string expectedContent;
    std::string actualContent;
    ASSERT_TRUE(readWholeFile(expectedFolder / name, expectedContent));
    ASSERT_TRUE(readWholeFile(outputFolder.path() / name, actualContent));
    const std::string difference = describeDifference(expectedContent, actualContent);
    EXPECT_TRUE(difference.empty()) << "case " << caseName << ", file " << name << ": " << difference;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EndToEnd, testing::ValuesIn(caseNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so a folder "layout-1" becomes "layout_1". The names must also
                           // differ from each other: folders "a-b" and "a_b" side by side would
                           // clash.
                           std::string name = info.param;
                           for (char& character : name) {
                             // The cast is needed because std::isalnum is undefined for negative
                             // values other than EOF, which a signed char can hold.
                             if (!std::isalnum(static_cast<unsigned char>(character))) character = '_';
                           }
                           return name;
                         });

// An empty data folder must not pass silently.
TEST(EndToEndFixtures, AreFound) { EXPECT_FALSE(caseNames().empty()) << "no case folder in " << dataFolder; }

}  // namespace
