#include "output/output_file.h"

#include <charconv>

namespace velmor {
namespace {
constexpr size_t bufferSize = size_t{1} << 20;
}

MaybeError createOutputFile(OutputFile& file, const std::string& name, std::string_view createMessage) {
  file.name = name;
  file.stream = std::fopen(name.c_str(), "wb");
  if (file.stream == nullptr) return Error{std::string(createMessage) + name};
  std::setvbuf(file.stream, nullptr, _IOFBF, bufferSize);
  return std::nullopt;
}

MaybeError finishOutputFile(OutputFile& file) {
  if (file.stream == nullptr) return std::nullopt;
  const bool written = std::fflush(file.stream) == 0 && std::ferror(file.stream) == 0;
  const bool closed = std::fclose(file.stream) == 0;
  file.stream = nullptr;
  if (!written || !closed) return Error{"Unable to write output file " + file.name};
  return std::nullopt;
}

void abandonOutputFile(OutputFile& file) {
  if (file.stream != nullptr) std::fclose(file.stream);
  file.stream = nullptr;
}

void appendInteger(std::string& text, int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

void appendGeneral(std::string& text, double value) {
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
  text.append(digits, result.ptr);
}

}  // namespace velmor
