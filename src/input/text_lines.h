#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/bulk_allocator.h"
#include "core/error.h"
#include "input/file_digest.h"

namespace velmor {

// The block size of a reader that reads a file line by line.
constexpr size_t lineBlockBytes = size_t{1} << 20;

// The longest line a reader takes by default, in bytes: a row of ten million values is some
// 100 MB, and a file without line ends (a device, a binary file) should stop long before it
// takes the machine's memory.
constexpr size_t longestLineBytes = size_t{1} << 30;

// The longest line a reader takes now: longestLineBytes, or less where the memory the process
// may use would not hold the buffers of such a line (a quarter of it).
size_t lineByteLimit();

// The error of a reader that stopped at a line longer than limit bytes; file names the file as
// the other errors of its reader do ("the input file t.txt", "link file l.txt").
Error lineTooLongError(const std::string& file, uint64_t fileLine, size_t limit);

// Reads a text file line by line through large blocks. A line ends at a line feed; a carriage
// return before it, or ending a last line that has no line feed, is dropped. Lines are returned
// whole. A line longer than the buffer grows it, up to the reader's limit on a line's length: at
// a longer line the reader stops as at the end of the file, and lineTooLong() tells it. The
// returned view lives until the next call.
class LineReader {
 public:
  LineReader() = default;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader();

  // Opens the file from its start; false when it cannot be opened or is a directory. Reads in
  // blocks of blockBytes (a longer line grows the buffer). With a digest, every byte of the file
  // is added to it once, in order, the first time it is read: passes after a rewind add nothing.
  bool open(const std::string& path, size_t blockBytes = lineBlockBytes, ByteDigest* digest = nullptr);
  // The same for the bytes from offset begin up to offset end alone, read as if they were the
  // whole file; rewind() goes back to begin. A digest takes those bytes alone.
  bool openPart(const std::string& path, uint64_t begin, uint64_t end, size_t blockBytes = lineBlockBytes,
                ByteDigest* digest = nullptr);
  void close();
  // The size of the open file, as it was when it was opened.
  uint64_t fileBytes() const { return fileBytes_; }
  // Where the first line that starts at or after offset starts: offset 0, or the byte after the
  // first line feed at offset - 1 or later; the file's size when no line does. Reads around the
  // offset without moving the reader; the file's size after a read error too, which readFailed()
  // then tells.
  uint64_t lineStartFrom(uint64_t offset);
  // Goes back to the start of the file for another pass; false when that fails. A file that the
  // buffer holds whole is not read again.
  bool rewind();
  // Gives the next line; false at the end of the file or after a read error.
  bool next(std::string_view& line);
  // Gives the next run of whole lines, at most about a block and at least one line, with their
  // line ends (carriage returns included); false at the end of the file or after a read error.
  // Not to be mixed with next() on one opening. Its lines are not counted: the caller, which
  // goes through them anyway, counts them. A file held whole is not read again by rewind()
  // after it either.
  bool nextBlock(std::string_view& block);
  // Reads what follows the block last given by nextBlock() into a second buffer, for the next
  // call to give. Touches neither that block nor anything its caller may use, so another thread
  // can run it while the block is still being worked on; nothing else may run meanwhile.
  void readAhead();
  // Adds the bytes read into the block's buffer that the digest lacks. Another thread can run it
  // beside readAhead() and beside the work on the block; the reader does it itself otherwise,
  // before those bytes are dropped.
  void hashRead();
  // Whether the bytes read now go to a digest.
  bool takesDigest() const { return digest_ != nullptr && !digestWaits_; }
  // Leaves the digest to the pass after the next rewind(), which adds every byte as it reads
  // them. A pass that only looks the lines over goes faster than the hash, which one worker runs
  // alone, while a pass that parses them keeps the other workers busy beside it.
  void digestNextPass() { digestWaits_ = digest_ != nullptr; }
  // Reads the rest of the file for the digest only, when a reader stops before the end; false
  // after a read error. Gives no more lines. Does nothing while the digest waits for the next
  // pass: it is for after the rewind.
  bool readRest();
  // The 1-based number of the line last given by next(), every line counted.
  uint64_t lineNumber() const { return lineNumber_; }
  bool readFailed() const { return readFailed_; }
  // Whether the reader stopped at a line longer than lineLimit() bytes, its line feed not
  // counted. Its line is the one after the last line given.
  bool lineTooLong() const { return lineTooLong_; }
  // The limit on a line's length: the one given to limitLineLength, or else lineByteLimit() as it
  // was when a line first outgrew the buffer after the opening.
  size_t lineLimit() const { return lineLimit_ != 0 ? lineLimit_ : lineByteLimit(); }
  // Sets the limit on a line's length for this reader's openings; 0 restores the default.
  void limitLineLength(size_t bytes) { givenLineLimit_ = lineLimit_ = bytes; }

 private:
  bool refill();
  bool growForLongLine();
  void fillBuffer();
  size_t readInto(char* data, size_t size);
  int64_t readSome(char* data, size_t size);

  void dropReadPart();

  int descriptor_ = -1;
  uint64_t fileBytes_ = 0;
  uint64_t partBegin_ = 0;         // the part of the file read: from partBegin_
  uint64_t partEnd_ = UINT64_MAX;  // up to partEnd_
  uint64_t readOffset_ = 0;        // where the next read starts
  ByteDigest* digest_ = nullptr;
  bool digestWaits_ = false;   // digestNextPass() until the rewind
  uint64_t bufferOffset_ = 0;  // where in the file buffer_[0] stands
  uint64_t aheadOffset_ = 0;   // and ahead_[0]
  uint64_t hashedBytes_ = 0;   // the file's first bytes, in the digest already
  std::vector<char, BulkAllocator<char>> buffer_;  // filled by reads only
  std::vector<char, BulkAllocator<char>> ahead_;   // what readAhead() read, up to aheadEnd_
  size_t aheadEnd_ = 0;
  bool aheadReady_ = false;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool endOfFile_ = false;
  bool readFailed_ = false;
  bool startDropped_ = false;  // the buffer no longer begins with the file's first byte
  bool lineTooLong_ = false;
  size_t givenLineLimit_ = 0;  // 0: lineByteLimit()
  size_t lineLimit_ = 0;       // in force for this opening; 0 until a line outgrows the buffer
  uint64_t lineNumber_ = 0;
};

// True for the lines that every text input skips: empty lines and lines beginning with a
// space, a number sign or two slashes.
inline bool isSkippedLine(std::string_view line) {
  if (line.empty()) return true;
  const char first = line.front();
  return first == ' ' || first == '#' || (first == '/' && line.size() > 1 && line[1] == '/');
}

// Calls lineAction(line) for every line of a block from nextBlock, without its line end.
template <typename LineAction>
void forEachLine(std::string_view block, LineAction lineAction) {
  while (!block.empty()) {
    const size_t end = block.find('\n');
    std::string_view line = block.substr(0, end);
    block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lineAction(line);
  }
}

// Splits a line at the separator, into at most maxTokens tokens; runs of separators count as
// one and separators at either end give no token. The tokens view the line.
void splitTokens(std::string_view line, char separator, std::vector<std::string_view>& tokens,
                 size_t maxTokens = std::numeric_limits<size_t>::max());

// Calls tokenAction(index, token) for each of the first maxTokens tokens that splitTokens gives
// for the line, in order, without storing them; gives how many there were.
template <typename TokenAction>
size_t forEachToken(std::string_view line, char separator, size_t maxTokens, TokenAction tokenAction) {
  const char* position = line.data();
  const char* const end = line.data() + line.size();
  size_t index = 0;
  while (position < end && index < maxTokens) {
    while (position < end && *position == separator) ++position;
    if (position == end) break;
    const char* tokenEnd = position;
    while (tokenEnd < end && *tokenEnd != separator) ++tokenEnd;
    tokenAction(index++, std::string_view(position, static_cast<size_t>(tokenEnd - position)));
    position = tokenEnd;
  }
  return index;
}

// The number of tokens splitTokens gives for the line, counted without splitting it.
size_t countTokens(std::string_view line, char separator);

// Takes the last token, as splitTokens gives it, off the end of the text, which keeps what lies
// before it; an empty view when no token is left.
std::string_view takeLastToken(std::string_view& text, char separator);

}  // namespace velmor
