/*
 * Builds agreement between processes from the group's collective calls. Since these block until
 * every process joins in, each function makes the same sequence of calls on every rank, and
 * branches only on values that all ranks share.
 */
#include "core/process_group.h"

#include <utility>

namespace velmor {
namespace {

// The message, then each hint, each line ended.
std::string joinedLines(const Error& error) {
  std::string text = error.message + '\n';
  for (const std::string& hint : error.hints) text += hint + '\n';
  return text;
}

// Undoes joinedLines: the line starting at 0 is the message, later ones are hints.
Error splitLines(const std::string& text) {
  Error error;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
    std::string line = text.substr(start, end - start);
    if (start == 0) {
      error.message = std::move(line);
    } else {
      error.hints.push_back(std::move(line));
    }
  }
  return error;
}

}  // namespace

std::pair<uint64_t, uint64_t> valueRange(const ProcessGroup& group, uint64_t value) {
  // The group offers only a maximum, so the minimum is taken on complements: for 4 and 5,
  // UINT64_MAX - 4 is the larger and turns back into 4.
  return {UINT64_MAX - group.maximum(UINT64_MAX - value), group.maximum(value)};
}

MaybeError checkSameInput(const ProcessGroup& group, uint64_t count, const std::string& what) {
  const auto [least, most] = valueRange(group, count);
  if (least == most) return std::nullopt;
  return Error{"The processes read different inputs (from " + std::to_string(least) + " to " + std::to_string(most) +
               " " + what + "): every process must read the same input"};
}

MaybeError firstError(const ProcessGroup& group, const MaybeError& error) {
  // The lowest failing rank gives the largest of size - rank.
  const uint64_t failed = group.maximum(error ? static_cast<uint64_t>(group.size - group.rank) : 0);
  if (failed == 0) return std::nullopt;
  // With 4 processes of which ranks 1 and 3 fail, the maximum of 3 and 1 is 3, so root is 1.
  const int root = group.size - static_cast<int>(failed);
  std::string text = root == group.rank ? joinedLines(*error) : std::string();
  uint64_t length = text.size();
  // The length goes first so that the other ranks can size their text before the bytes arrive.
  group.broadcast(&length, sizeof length, root);
  text.resize(length);
  group.broadcast(text.data(), length, root);
  return splitLines(text);
}

}  // namespace velmor
