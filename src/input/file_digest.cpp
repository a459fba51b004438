#include "input/file_digest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace velmor {
namespace {

constexpr size_t blockBytes = size_t{1} << 20;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::string toHex(const unsigned char* bytes, unsigned length) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * length);
  for (unsigned k = 0; k < length; ++k) {
    text += digits[bytes[k] >> 4];
    text += digits[bytes[k] & 0x0F];
  }
  return text;
}

}  // namespace

MaybeError digestFile(const std::string& path, FileDigest& digest) {
  const Error cannotRead{"Unable to read " + path};
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  if (!file || !context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return cannotRead;

  std::vector<unsigned char> block(blockBytes);
  uint64_t bytes = 0;
  size_t count = 0;
  while ((count = std::fread(block.data(), 1, block.size(), file.get())) > 0) {
    if (EVP_DigestUpdate(context.get(), block.data(), count) != 1) return cannotRead;
    bytes += count;
  }
  if (std::ferror(file.get()) != 0) return cannotRead;

  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_DigestFinal_ex(context.get(), hash, &length) != 1) return cannotRead;
  digest.bytes = bytes;
  digest.sha256 = toHex(hash, length);
  return std::nullopt;
}

}  // namespace velmor
