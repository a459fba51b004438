// Reading text files line by line, the skipped lines and the splitting into tokens.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_folder.h"
#include "input/file_digest.h"
#include "input/text_lines.h"

namespace velmor {
namespace {

using Lines = std::vector<std::string>;
using velmor::testing::ScratchFolder;

struct ReadResult {
  bool opened = false;
  Lines lines;
  std::vector<uint64_t> lineNumbers;
  bool readFailed = false;
};

ReadResult readAll(LineReader& reader, const std::string& path) {
  ReadResult result;
  result.opened = reader.open(path);
  if (!result.opened) return result;
  std::string_view line;
  while (reader.next(line)) {
    result.lines.emplace_back(line);
    result.lineNumbers.push_back(reader.lineNumber());
  }
  result.readFailed = reader.readFailed();
  reader.close();
  return result;
}

ReadResult readAll(const std::string& path) {
  LineReader reader;
  return readAll(reader, path);
}

// Shows a long line by its length and ends rather than by its bytes.
std::string shown(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += "[";
    if (line.size() <= 40) {
      for (const char c : line) text += c == '\r' ? std::string("\\r") : std::string(1, c);
    } else {
      text += std::to_string(line.size()) + " bytes " + line.substr(0, 8) + "..." + line.substr(line.size() - 8);
    }
    text += "]";
  }
  return text;
}

struct LinesCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

TEST(LineReader, SmallFiles) {
  const LinesCase cases[] = {
      {"empty file", "", {}},
      {"one line", "abc\n", {"abc"}},
      {"last line without line feed", "abc\ndef", {"abc", "def"}},
      {"CR LF", "abc\r\ndef\r\n", {"abc", "def"}},
      {"CR LF, last line without line feed", "abc\r\ndef", {"abc", "def"}},
      {"CR ending the last line without line feed", "abc\r\ndef\r", {"abc", "def"}},
      {"only a CR", "\r", {""}},
      {"only a line feed", "\n", {""}},
      {"blank lines are lines", "\n\r\n\nx\n", {"", "", "", "x"}},
      {"CR inside a line stays", "a\rb\r\n", {"a\rb"}},
      {"only one CR is dropped", "a\r\r\n", {"a\r"}},
      {"CR at the start stays", "\rab\n", {"\rab"}},
      {"tabs and spaces stay", " \ta b\t\n", {" \ta b\t"}},
      {"NUL bytes stay", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  ScratchFolder folder;
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult result = readAll(folder.write("file.txt", c.bytes));
    ASSERT_TRUE(result.opened);
    EXPECT_EQ(shown(result.lines), shown(c.lines));
    EXPECT_FALSE(result.readFailed);
  }
}

// Lines around and far beyond the reader's block size, so that line ends, CR LF pairs and the
// end of the file fall on and next to block boundaries; every line comes back whole.
TEST(LineReader, LongLinesAcrossBlocks) {
  constexpr size_t mebibyte = size_t{1} << 20;
  struct LongCase {
    const char* name;
    std::vector<size_t> lengths;
    const char* ending;  // between lines
    const char* lastEnding;
  };
  const LongCase cases[] = {
      {"one line of 3 MiB with LF", {3 * mebibyte + 17}, "\n", "\n"},
      {"one line of 3 MiB without line end", {3 * mebibyte + 5}, "\n", ""},
      {"one line of 3 MiB ending in CR", {3 * mebibyte}, "\n", "\r"},
      {"lines around 1 MiB with LF", {mebibyte - 2, mebibyte - 1, mebibyte, mebibyte + 1, 0, 3}, "\n", "\n"},
      {"lines around 1 MiB with CR LF", {mebibyte - 2, mebibyte - 1, mebibyte, mebibyte + 1, 0, 3}, "\r\n", "\r\n"},
      {"CR LF split by the first block", {mebibyte - 1, 10}, "\r\n", "\r\n"},
      {"short lines then a 5 MiB line", {1, 2, 3, 5 * mebibyte + 3, 4}, "\r\n", ""},
      {"file of exactly 1 MiB", {mebibyte - 1}, "\n", "\n"},
      {"file of exactly 2 MiB without line end", {mebibyte - 1, mebibyte}, "\n", ""},
  };
  ScratchFolder folder;
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.name);
    Lines expected;
    std::string bytes;
    for (size_t index = 0; index < c.lengths.size(); ++index) {
      std::string line(c.lengths[index], static_cast<char>('a' + index));
      if (!line.empty()) line.back() = 'Z';  // the last byte must survive too
      bytes += line;
      bytes += index + 1 < c.lengths.size() ? c.ending : c.lastEnding;
      expected.push_back(std::move(line));
    }
    const ReadResult result = readAll(folder.write("long.txt", bytes));
    ASSERT_TRUE(result.opened);
    ASSERT_EQ(result.lines.size(), expected.size()) << shown(result.lines);
    for (size_t index = 0; index < expected.size(); ++index) {
      SCOPED_TRACE("line " + std::to_string(index + 1));
      EXPECT_TRUE(result.lines[index] == expected[index])
          << shown({result.lines[index]}) << " instead of " << shown({expected[index]});
    }
  }
}

TEST(LineReader, LineNumbersCountEveryLine) {
  ScratchFolder folder;
  const ReadResult result = readAll(folder.write("numbers.txt", "a\n\n# c\n d\r\n\r\nlast"));
  EXPECT_EQ(shown(result.lines), shown({"a", "", "# c", " d", "", "last"}));
  EXPECT_EQ(result.lineNumbers, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6}));
}

TEST(LineReader, OpensAgainFromTheStart) {
  ScratchFolder folder;
  const std::string first = folder.write("first.txt", "1\n2\n3\n");
  const std::string second = folder.write("second.txt", "x\r\ny");
  LineReader reader;
  const ReadResult once = readAll(reader, first);
  const ReadResult twice = readAll(reader, first);
  EXPECT_EQ(shown(twice.lines), shown(once.lines));
  EXPECT_EQ(twice.lineNumbers, once.lineNumbers);

  // Opening another file in the middle of one starts afresh: no line of the first is left over.
  ASSERT_TRUE(reader.open(first));
  std::string_view line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "1");
  const ReadResult other = readAll(reader, second);
  EXPECT_EQ(shown(other.lines), shown({"x", "y"}));
  EXPECT_EQ(other.lineNumbers, (std::vector<uint64_t>{1, 2}));
}

// A first pass line by line, then a second in blocks after a rewind.
TEST(LineReader, RewindsForASecondPass) {
  ScratchFolder folder;
  std::string text;
  for (int k = 0; k < 40; ++k) text += "line " + std::to_string(k) + (k % 3 == 0 ? "\r\n" : "\n");
  text += "last";
  const std::string path = folder.write("table.txt", text);
  for (const size_t blockBytes : {size_t{1} << 20, size_t{64}}) {  // held whole; read again
    SCOPED_TRACE(blockBytes);
    LineReader reader;
    ASSERT_TRUE(reader.open(path, blockBytes));
    std::string_view line;
    uint64_t lineCount = 0;
    while (reader.next(line)) ++lineCount;
    ASSERT_EQ(lineCount, 41u);
    ASSERT_TRUE(reader.rewind());
    std::string blocks;
    std::string_view block;
    while (reader.nextBlock(block)) {
      EXPECT_TRUE(block.back() == '\n' || block.ends_with("last"));
      blocks += block;
    }
    EXPECT_EQ(blocks, text);
  }
}

// Blocks read ahead while the last one is still in use: the blocks still cover the file in
// order, the last one stays intact until the next is asked for, and a second pass after a rewind
// gives the same, lines longer than a block included.
TEST(LineReader, ReadsAheadInBlocks) {
  ScratchFolder folder;
  std::string text;
  for (int k = 0; k < 60; ++k) text += "line " + std::to_string(k) + (k == 30 ? std::string(300, 'x') : "") + "\n";
  text += "last";
  const std::string path = folder.write("table.txt", text);
  for (const size_t blockBytes : {size_t{1} << 20, size_t{64}}) {
    SCOPED_TRACE(blockBytes);
    LineReader reader;
    ASSERT_TRUE(reader.open(path, blockBytes));
    for (int pass = 0; pass < 2; ++pass) {
      std::string blocks;
      std::string_view block;
      while (reader.nextBlock(block)) {
        const std::string copy(block);
        reader.readAhead();
        EXPECT_EQ(block, copy);
        EXPECT_TRUE(block.back() == '\n' || block.ends_with("last"));
        blocks += block;
      }
      EXPECT_EQ(blocks, text) << "pass " << pass;
      ASSERT_TRUE(reader.rewind());
    }
  }
}

// A file that the buffer holds whole is one snapshot for both passes, even if it changes,
// whether the first pass read it line by line or in blocks.
TEST(LineReader, RewindKeepsAFileHeldWhole) {
  for (const bool inBlocks : {false, true}) {
    SCOPED_TRACE(inBlocks ? "in blocks" : "line by line");
    ScratchFolder folder;
    const std::string path = folder.write("table.txt", "1\n2\n");
    LineReader reader;
    ASSERT_TRUE(reader.open(path));
    std::string_view text;
    if (inBlocks) {
      while (reader.nextBlock(text)) {
      }
    } else {
      while (reader.next(text)) {
      }
    }
    folder.write("table.txt", "changed\n");
    ASSERT_TRUE(reader.rewind());
    ASSERT_TRUE(reader.nextBlock(text));
    EXPECT_EQ(text, "1\n2\n");
  }
}

// The digest a reader took, finished, is the size and SHA-256 of the whole file at path.
void expectDigestOf(const std::string& path, ByteDigest& digest) {
  FileDigest whole;
  ASSERT_EQ(digestFile(path, whole), std::nullopt);
  FileDigest taken;
  ASSERT_EQ(digest.finish(path, taken), std::nullopt);
  EXPECT_EQ(taken.bytes, whole.bytes);
  EXPECT_EQ(taken.sha256, whole.sha256);
}

// The digest a reader takes covers the file once, in order, however it is read: in blocks
// smaller than the file with the next block read ahead and hashed on the side or not, over two
// passes with a rewind between them, or line by line; a file the buffer holds whole included; and
// the same with the digest left to the second pass.
TEST(LineReader, HashesEveryByteOnce) {
  ScratchFolder folder;
  std::string text;
  for (int k = 0; k < 500; ++k) text += std::to_string(k * 7919) + (k % 97 == 0 ? std::string(200, 'x') : "") + "\t1\n";
  text += "last";
  const std::string path = folder.write("table.txt", text);
  struct ReadCase {
    const char* name;
    size_t blockBytes;
    bool inBlocks;
    bool hashOnTheSide;
    bool digestNextPass;
  };
  const ReadCase cases[] = {
      {"blocks of 64 bytes, hashed on the side", 64, true, true, false},
      {"blocks of 64 bytes, hashed by the reader", 64, true, false, false},
      {"blocks of 1000 bytes, hashed on the side", 1000, true, true, false},
      {"one block for the whole file", size_t{1} << 20, true, true, false},
      {"lines, blocks of 64 bytes", 64, false, false, false},
      {"blocks of 64 bytes, hashed on the side in the second pass", 64, true, true, true},
      {"blocks of 64 bytes, hashed by the reader in the second pass", 64, true, false, true},
      {"one block for the whole file, hashed in the second pass", size_t{1} << 20, true, true, true},
      {"lines, blocks of 64 bytes, hashed in the second pass", 64, false, false, true},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ByteDigest digest;
    LineReader reader;
    ASSERT_TRUE(reader.open(path, c.blockBytes, &digest));
    if (c.digestNextPass) reader.digestNextPass();
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(reader.takesDigest(), pass == 1 || !c.digestNextPass) << "pass " << pass;
      std::string read;
      std::string_view piece;
      if (c.inBlocks) {
        while (reader.nextBlock(piece)) {
          read += piece;
          reader.readAhead();
          if (c.hashOnTheSide) reader.hashRead();
        }
      } else {
        while (reader.next(piece)) read += std::string(piece) + "\n";
        read.pop_back();
      }
      EXPECT_EQ(read, text) << "pass " << pass;
      ASSERT_TRUE(reader.rewind());
    }
    expectDigestOf(path, digest);
  }
}

// A reader that stops before the end reads the rest for its digest.
TEST(LineReader, ReadsTheRestForItsDigest) {
  ScratchFolder folder;
  std::string text;
  for (int k = 0; k < 100; ++k) text += "line " + std::to_string(k) + "\n";
  const std::string path = folder.write("links.txt", text);
  ByteDigest digest;
  LineReader reader;
  ASSERT_TRUE(reader.open(path, 64, &digest));
  std::string_view line;
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(reader.next(line));
  ASSERT_TRUE(reader.readRest());
  EXPECT_FALSE(reader.next(line));
  expectDigestOf(path, digest);
}

TEST(LineReader, CannotOpen) {
  ScratchFolder folder;
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing file", folder.missing("nothing.txt")},
      {"directory", folder.path().string()},
      {"empty path", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineReader reader;
    EXPECT_FALSE(reader.open(c.path));
  }
}

// A line up to the reader's limit is read whole, however it falls on the blocks; a longer one,
// its line end not counted, stops the reading after the lines before it, line by line and in
// blocks alike, and tells its line by the lines given before it.
TEST(LineReader, StopsAtALineLongerThanTheLimit) {
  constexpr size_t limit = 100;
  struct LimitCase {
    const char* name;
    std::vector<size_t> lengths;  // of the lines, each followed by a line feed but the last
    bool lastHasLineFeed;
    size_t linesRead;             // before the reader stops
    bool tooLong;
  };
  const LimitCase cases[] = {
      {"a line of the limit's length", {limit, 3}, true, 2, false},
      {"a last line of the limit's length without line feed", {3, limit}, false, 2, false},
      {"one byte more", {limit + 1}, true, 0, true},
      {"one byte more, without line feed", {limit + 1}, false, 0, true},
      {"a long line after short ones", {1, 2, 5 * limit, 4}, true, 2, true},
  };
  ScratchFolder folder;
  for (const LimitCase& c : cases) {
    std::string text;
    for (size_t index = 0; index < c.lengths.size(); ++index) {
      text += std::string(c.lengths[index], static_cast<char>('a' + index));
      if (index + 1 < c.lengths.size() || c.lastHasLineFeed) text += '\n';
    }
    const std::string path = folder.write("long.txt", text);
    for (const bool inBlocks : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (inBlocks ? ", in blocks" : ", line by line"));
      LineReader reader;
      reader.limitLineLength(limit);
      ASSERT_TRUE(reader.open(path, 16));
      size_t linesRead = 0;
      std::string_view piece;
      if (inBlocks) {
        while (reader.nextBlock(piece)) forEachLine(piece, [&linesRead](std::string_view) { ++linesRead; });
      } else {
        while (reader.next(piece)) ++linesRead;
        EXPECT_EQ(reader.lineNumber(), c.linesRead);
      }
      EXPECT_EQ(linesRead, c.linesRead);
      EXPECT_EQ(reader.lineTooLong(), c.tooLong);
      EXPECT_FALSE(reader.readFailed());
      EXPECT_EQ(reader.lineLimit(), limit);
      if (c.tooLong) {
        EXPECT_FALSE(reader.next(piece) || reader.nextBlock(piece) || reader.rewind());
      }
    }
  }
}

// A device without line ends stops at the limit instead of filling the memory.
TEST(LineReader, StopsOnAFileWithoutLineEnds) {
  for (const bool inBlocks : {false, true}) {
    SCOPED_TRACE(inBlocks ? "in blocks" : "line by line");
    LineReader reader;
    reader.limitLineLength(size_t{1} << 20);
    ASSERT_TRUE(reader.open("/dev/zero", 4096));
    std::string_view piece;
    EXPECT_FALSE(inBlocks ? reader.nextBlock(piece) : reader.next(piece));
    EXPECT_TRUE(reader.lineTooLong());
  }
}

TEST(LineReader, LineLimitOfTheMemory) {
  EXPECT_LE(lineByteLimit(), longestLineBytes);
  EXPECT_GT(lineByteLimit(), size_t{0});
  LineReader reader;
  EXPECT_EQ(reader.lineLimit(), lineByteLimit());
  EXPECT_EQ(lineTooLongError("link file l.txt", 3, 1024).message,
            "Line 3 of link file l.txt is longer than 1024 bytes (no line end found)");
}

struct SkipCase {
  std::string line;
  bool skipped;
};

TEST(TextLines, IsSkippedLine) {
  const SkipCase cases[] = {
      {"", true},          {" ", true},         {" 1\t2", true},   {"#", true},        {"# note", true},
      {"//", true},        {"// note", true},   {"///", true},     {"/", false},       {"/a", false},
      {"/ /", false},      {"\t1\t2", false},   {"\t", false},     {"1\t2", false},    {"a#b", false},
      {"\r", false},       {"x//", false},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE("line [" + c.line + "]");
    EXPECT_EQ(isSkippedLine(c.line), c.skipped);
  }
}

struct SplitCase {
  const char* name;
  std::string line;
  char separator;
  std::vector<std::string> tokens;
};

TEST(TextLines, SplitTokens) {
  const SplitCase cases[] = {
      {"empty line", "", '\t', {}},
      {"only separators", "\t\t\t", '\t', {}},
      {"one separator", ",", ',', {}},
      {"one token", "abc", '\t', {"abc"}},
      {"three tokens", "1\t2\t3", '\t', {"1", "2", "3"}},
      {"run of separators counts as one", "1.5\t\t2.5", '\t', {"1.5", "2.5"}},
      {"leading separators", "\t\t1\t2", '\t', {"1", "2"}},
      {"trailing separators", "1,2,,", ',', {"1", "2"}},
      {"both ends", "  a  b  ", ' ', {"a", "b"}},
      {"other white space stays", " 7\tx y", '\t', {" 7", "x y"}},
      {"tab stays inside a space-separated token", "1\t2 3", ' ', {"1\t2", "3"}},
      {"commas stay inside a tab-separated token", "1,5\t2", '\t', {"1,5", "2"}},
      {"single characters", "a,b,c", ',', {"a", "b", "c"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string_view> tokens = {"left over"};
    splitTokens(c.line, c.separator, tokens);
    EXPECT_EQ(std::vector<std::string>(tokens.begin(), tokens.end()), c.tokens);
    EXPECT_EQ(countTokens(c.line, c.separator), c.tokens.size());
    // Taken from the end one by one, the same tokens, in reverse.
    std::string_view rest = c.line;
    for (size_t k = tokens.size(); k-- > 0;) {
      const std::string_view last = takeLastToken(rest, c.separator);
      EXPECT_EQ(last, tokens[k]);
      EXPECT_EQ(last.data(), tokens[k].data());
    }
    EXPECT_EQ(takeLastToken(rest, c.separator), "");
    // Walked without storing them, the same tokens, and only as many as asked for.
    for (const size_t maxTokens : {size_t{1}, size_t{2}, c.tokens.size() + 1}) {
      std::vector<std::string_view> walked;
      const size_t count = forEachToken(c.line, c.separator, maxTokens, [&walked](size_t index, std::string_view token) {
        EXPECT_EQ(index, walked.size());
        walked.push_back(token);
      });
      splitTokens(c.line, c.separator, tokens, maxTokens);
      EXPECT_EQ(walked, tokens) << maxTokens << " tokens";
      EXPECT_EQ(count, tokens.size());
    }
    // The tokens view the line itself.
    for (const std::string_view token : tokens) {
      EXPECT_GE(token.data(), c.line.data());
      EXPECT_LE(token.data() + token.size(), c.line.data() + c.line.size());
    }
  }
}

}  // namespace
}  // namespace velmor
