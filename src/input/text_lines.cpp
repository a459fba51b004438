#include "input/text_lines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/memory.h"

namespace velmor {

size_t lineByteLimit() {
  // A line of the limit's length takes its buffer, the half as large one it was copied from when
  // the buffer last grew, and as much again for the reading ahead.
  constexpr uint64_t buffersPerLine = 4;
  return static_cast<size_t>(std::min<uint64_t>(longestLineBytes, usableMemoryBytes() / buffersPerLine));
}

Error lineTooLongError(const std::string& file, uint64_t fileLine, size_t limit) {
  return Error{"Line " + std::to_string(fileLine) + " of " + file + " is longer than " + std::to_string(limit) +
               " bytes (no line end found)"};
}

LineReader::~LineReader() { close(); }

bool LineReader::open(const std::string& path, size_t blockBytes, ByteDigest* digest) {
  return openPart(path, 0, UINT64_MAX, blockBytes, digest);
}

bool LineReader::openPart(const std::string& path, uint64_t begin, uint64_t end, size_t blockBytes,
                          ByteDigest* digest) {
  close();
  begin_ = end_ = 0;
  digest_ = digest;
  digestWaits_ = false;
  partBegin_ = bufferOffset_ = hashedBytes_ = readOffset_ = begin;
  partEnd_ = std::max(begin, end);
  endOfFile_ = true;  // until the file is open, there is nothing to read
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor_ < 0) return false;
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0 || S_ISDIR(status.st_mode) ||
      (begin > 0 && begin < partEnd_ && ::lseek(descriptor_, static_cast<off_t>(begin), SEEK_SET) < 0)) {
    close();
    return false;
  }
  fileBytes_ = S_ISREG(status.st_mode) ? static_cast<uint64_t>(status.st_size) : 0;
  // A small file or part gets a buffer of its own size (it grows if the file does while it is read).
  size_t bufferBytes = blockBytes;
  const uint64_t partBytes = std::min(partEnd_, fileBytes_) - std::min(begin, fileBytes_);
  if (S_ISREG(status.st_mode) && partBytes < blockBytes) {
    bufferBytes = std::max<size_t>(static_cast<size_t>(partBytes) + 1, 64);
  }
  if (buffer_.size() != bufferBytes) buffer_.resize(bufferBytes);
  endOfFile_ = readFailed_ = startDropped_ = lineTooLong_ = false;
  lineLimit_ = givenLineLimit_;
  lineNumber_ = 0;
  return true;
}

uint64_t LineReader::lineStartFrom(uint64_t offset) {
  if (offset == 0) return 0;
  char bytes[1 << 16];
  for (uint64_t at = offset - 1;;) {
    const ssize_t count = ::pread(descriptor_, bytes, sizeof bytes, static_cast<off_t>(at));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      readFailed_ = readFailed_ || count < 0;
      return std::max(at, fileBytes_);
    }
    if (const void* feed = std::memchr(bytes, '\n', static_cast<size_t>(count))) {
      return at + static_cast<uint64_t>(static_cast<const char*>(feed) - bytes) + 1;
    }
    at += static_cast<uint64_t>(count);
  }
}

void LineReader::close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  aheadReady_ = false;
}

bool LineReader::rewind() {
  if (descriptor_ < 0 || readFailed_ || lineTooLong_) return false;
  hashRead();
  digestWaits_ = false;
  lineNumber_ = 0;
  if (endOfFile_ && !startDropped_) {
    begin_ = 0;
    return true;
  }
  if (partBegin_ < partEnd_ && ::lseek(descriptor_, static_cast<off_t>(partBegin_), SEEK_SET) < 0) return false;
  begin_ = end_ = 0;
  bufferOffset_ = readOffset_ = partBegin_;
  aheadReady_ = false;
  endOfFile_ = startDropped_ = false;
  return true;
}

// Moves the unread rest to the front.
void LineReader::dropReadPart() {
  if (begin_ == 0) return;
  hashRead();
  bufferOffset_ += begin_;
  std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  startDropped_ = true;
}

// Doubles the buffer, which one line fills, up to room for a line of the limit's length and its
// line feed; false, with lineTooLong_ set, when it holds that much already.
bool LineReader::growForLongLine() {
  if (lineLimit_ == 0) lineLimit_ = lineByteLimit();
  const size_t room = lineLimit_ >= SIZE_MAX / 4 ? SIZE_MAX / 4 : lineLimit_ + 1;
  const size_t size = buffer_.size();
  if (size >= room) {
    lineTooLong_ = true;
    return false;
  }
  // Straight to the room once a doubling would come near it, so that no step copies more than
  // half of it; reserved exactly, as the vector's own growth would double the room again.
  const size_t grown = size > room / 4 ? room : size * 2;
  buffer_.reserve(grown);
  buffer_.resize(grown);
  return true;
}

// Reads on into the free end of the buffer; once the buffer is full, moves the unread rest to
// the front first, and grows the buffer when the rest fills it.
bool LineReader::refill() {
  if (endOfFile_ || descriptor_ < 0 || lineTooLong_) return false;
  if (end_ == buffer_.size()) dropReadPart();
  if (end_ == buffer_.size() && !growForLongLine()) return false;
  for (;;) {
    const int64_t count = readSome(buffer_.data() + end_, buffer_.size() - end_);
    if (count > 0) {
      end_ += static_cast<size_t>(count);
      hashRead();
      return true;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) readFailed_ = true;
    endOfFile_ = true;
    return false;
  }
}

bool LineReader::next(std::string_view& line) {
  if (buffer_.empty()) return false;
  size_t searchFrom = begin_;
  for (;;) {
    const char* start = buffer_.data() + searchFrom;
    const auto* feed = static_cast<const char*>(std::memchr(start, '\n', end_ - searchFrom));
    if (feed != nullptr) {
      const size_t lineEnd = static_cast<size_t>(feed - buffer_.data());
      line = std::string_view(buffer_.data() + begin_, lineEnd - begin_);
      begin_ = lineEnd + 1;
      break;
    }
    const size_t searched = end_ - begin_;
    if (!refill()) {
      if (readFailed_ || lineTooLong_ || begin_ == end_) return false;
      line = std::string_view(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      break;
    }
    searchFrom = begin_ + searched;
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  ++lineNumber_;
  return true;
}

// One read, which stops at the end of the part read; -1 after an error.
int64_t LineReader::readSome(char* data, size_t size) {
  const uint64_t left = partEnd_ - readOffset_;
  if (left < size) size = static_cast<size_t>(left);
  if (size == 0) return 0;
  const ssize_t count = ::read(descriptor_, data, size);
  if (count > 0) readOffset_ += static_cast<uint64_t>(count);
  return count;
}

// Reads until the space is full or the file ends; gives how much it read.
size_t LineReader::readInto(char* data, size_t size) {
  size_t filled = 0;
  while (!endOfFile_ && filled < size) {
    const int64_t count = readSome(data + filled, size - filled);
    if (count > 0) {
      filled += static_cast<size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      readFailed_ = count < 0;
      endOfFile_ = true;
    }
  }
  return filled;
}

// Moves the unread rest to the front and reads until the buffer is full or the file ends.
void LineReader::fillBuffer() {
  dropReadPart();
  end_ += readInto(buffer_.data() + end_, buffer_.size() - end_);
}

void LineReader::readAhead() {
  if (aheadReady_ || descriptor_ < 0 || buffer_.empty() || endOfFile_) return;
  if (ahead_.size() != buffer_.size()) ahead_.resize(buffer_.size());
  const size_t rest = end_ - begin_;
  std::memcpy(ahead_.data(), buffer_.data() + begin_, rest);
  aheadOffset_ = bufferOffset_ + begin_;
  aheadEnd_ = rest + readInto(ahead_.data() + rest, ahead_.size() - rest);
  aheadReady_ = true;
}

bool LineReader::nextBlock(std::string_view& block) {
  if (buffer_.empty() || descriptor_ < 0 || lineTooLong_) return false;
  hashRead();
  if (aheadReady_) {
    buffer_.swap(ahead_);
    bufferOffset_ = aheadOffset_;
    begin_ = 0;
    end_ = aheadEnd_;
    aheadReady_ = false;
    startDropped_ = true;
  }
  // Nothing left: the buffer stays as it is, so that a file it holds whole can be read again.
  if (endOfFile_ && begin_ == end_) return false;
  size_t blockEnd = 0;
  for (;;) {
    fillBuffer();
    if (readFailed_) return false;
    const auto* lastFeed = static_cast<const char*>(::memrchr(buffer_.data(), '\n', end_));
    if (lastFeed != nullptr) {
      blockEnd = static_cast<size_t>(lastFeed - buffer_.data()) + 1;
      break;
    }
    if (endOfFile_) {
      blockEnd = end_;
      break;
    }
    if (!growForLongLine()) return false;  // a line longer than the buffer
  }
  if (blockEnd == 0) return false;
  block = std::string_view(buffer_.data(), blockEnd);
  begin_ = blockEnd;
  return true;
}

void LineReader::hashRead() {
  if (!takesDigest()) return;
  const uint64_t bufferEnd = bufferOffset_ + end_;
  // Bytes are never dropped before they are hashed (in the pass that takes the digest), so the
  // first one missing is in the buffer.
  if (hashedBytes_ >= bufferEnd || hashedBytes_ < bufferOffset_) return;
  const auto from = static_cast<size_t>(hashedBytes_ - bufferOffset_);
  digest_->add(buffer_.data() + from, end_ - from);
  hashedBytes_ = bufferEnd;
}

bool LineReader::readRest() {
  if (!takesDigest() || descriptor_ < 0) return !readFailed_;
  hashRead();
  while (!endOfFile_) {
    bufferOffset_ += end_;
    begin_ = end_ = 0;
    startDropped_ = true;
    end_ = readInto(buffer_.data(), buffer_.size());
    hashRead();
  }
  begin_ = end_;
  return !readFailed_;
}

void splitTokens(std::string_view line, char separator, std::vector<std::string_view>& tokens, size_t maxTokens) {
  tokens.clear();
  // A plain loop: tokens are a few characters long, too short for memchr to pay off.
  const char* position = line.data();
  const char* const end = line.data() + line.size();
  while (position < end && tokens.size() < maxTokens) {
    while (position < end && *position == separator) ++position;
    if (position == end) break;
    const char* tokenEnd = position;
    while (tokenEnd < end && *tokenEnd != separator) ++tokenEnd;
    tokens.emplace_back(position, static_cast<size_t>(tokenEnd - position));
    position = tokenEnd;
  }
}

size_t countTokens(std::string_view line, char separator) {
  if (line.empty()) return 0;
  // A token starts where a separator is followed by anything else; two loads per place rather
  // than a carried previous character, so that the loop is vectorised.
  size_t count = line[0] != separator ? 1 : 0;
  for (size_t k = 1; k < line.size(); ++k) {
    count += static_cast<size_t>(line[k - 1] == separator) & static_cast<size_t>(line[k] != separator);
  }
  return count;
}

std::string_view takeLastToken(std::string_view& text, char separator) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == separator) --end;
  size_t start = end;
  while (start > 0 && text[start - 1] != separator) --start;
  const std::string_view token = text.substr(start, end - start);
  text = text.substr(0, start);
  return token;
}

}  // namespace velmor
