#pragma once

#include <cstdint>
#include <string>

#include "core/error.h"

namespace velmor {

// A file's size and SHA-256, taken from the same read.
struct FileDigest {
  uint64_t bytes = 0;
  std::string sha256;  // 64 lowercase hexadecimal digits
};

// Reads the file once from start to end in blocks (never whole into memory) and gives its size
// and SHA-256. Fails with "Unable to read " and the path when the file cannot be opened or read,
// and with "Unable to load " and the crypto library's name when that cannot be opened.
MaybeError digestFile(const std::string& path, FileDigest& digest);

}  // namespace velmor
