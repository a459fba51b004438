#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error.h"

namespace velmor {

// A file's size and SHA-256, taken from the same read.
struct FileDigest {
  uint64_t bytes = 0;
  std::string sha256;  // 64 lowercase hexadecimal digits
};

// The size and SHA-256 of bytes given in order, piece by piece, as a reader reads them. The crypto
// library is opened when the first one is made; without it the pieces are counted only and
// finish() gives the failure.
class ByteDigest {
 public:
  ByteDigest();
  ByteDigest(const ByteDigest&) = delete;
  ByteDigest& operator=(const ByteDigest&) = delete;
  ~ByteDigest();

  void add(const char* data, size_t size);
  // Gives the digest of every byte added, under the path they were read from; to be called once.
  // Fails with "Unable to load " and the crypto library's name when that could not be opened.
  MaybeError finish(const std::string& path, FileDigest& digest);

 private:
  void* context_ = nullptr;  // the crypto library's digest context; null without the library
  uint64_t bytes_ = 0;
  bool failed_ = false;
};

// Reads the file once from start to end in blocks (never whole into memory) and gives its size
// and SHA-256. Fails with "Unable to read " and the path when the file cannot be opened or read,
// and with "Unable to load " and the crypto library's name when that cannot be opened.
MaybeError digestFile(const std::string& path, FileDigest& digest);

}  // namespace velmor
