/*
 * Hashes bytes with SHA-256 through functions looked up in the crypto library at run time, and
 * counts them on the way. A ByteDigest takes its context from that shared table of functions, is
 * fed piece by piece, and reports an earlier failure only when finished. digestFile drives one
 * over a whole file.
 */
#include "input/file_digest.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace velmor {
namespace {

constexpr size_t blockBytes = size_t{1} << 20;

// The crypto library is opened on the first digest rather than linked: only runs that write a
// report take digests, and loading the library at start costs every run some milliseconds.
#define VELMOR_VERSION_TEXT(version) #version
// Two macros are needed: # does not expand its argument, so the outer one expands
// OPENSSL_SHLIB_VERSION first. Applied directly, # would give the macro's name instead of its
// number.
#define VELMOR_CRYPTO_LIBRARY(version) "libcrypto.so." VELMOR_VERSION_TEXT(version)
constexpr const char* cryptoLibrary = VELMOR_CRYPTO_LIBRARY(OPENSSL_SHLIB_VERSION);

// Each pointer takes its type from the OpenSSL header's declaration; decltype does not evaluate
// its operand, so this makes no link to the library.
struct DigestFunctions {
  decltype(&EVP_MD_CTX_new) newContext = nullptr;
  decltype(&EVP_MD_CTX_free) freeContext = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
  decltype(&EVP_DigestInit_ex) start = nullptr;
  decltype(&EVP_DigestUpdate) update = nullptr;
  decltype(&EVP_DigestFinal_ex) finish = nullptr;
};

// Empty when the library or one of the functions is missing. The library stays open.
std::optional<DigestFunctions> openDigestFunctions() {
  void* library = ::dlopen(cryptoLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  DigestFunctions functions;
  // The pointer's own type is deduced from the field passed in; the reference must be stripped, as
  // a cast to a reference type would mean something else.
  const auto find = [library](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
    return function != nullptr;
  };
  if (!find(functions.newContext, "EVP_MD_CTX_new") || !find(functions.freeContext, "EVP_MD_CTX_free") ||
      !find(functions.sha256, "EVP_sha256") || !find(functions.start, "EVP_DigestInit_ex") ||
      !find(functions.update, "EVP_DigestUpdate") || !find(functions.finish, "EVP_DigestFinal_ex")) {
    return std::nullopt;
  }
  return functions;
}

// The static is initialized once, even with several threads calling, and a failed opening is
// remembered too: later calls do not try again.
const DigestFunctions* digestFunctions() {
  static const std::optional<DigestFunctions> functions = openDigestFunctions();
  return functions ? &*functions : nullptr;
}

EVP_MD_CTX* contextOf(void* context) { return static_cast<EVP_MD_CTX*>(context); }

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes the high four bits of each byte first: 0xA7 becomes "a7", and the 32 bytes of a SHA-256
// become 64 digits.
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

// Without the library, context_ stays null and failed_ false; a context that cannot be made or
// started sets failed_.
ByteDigest::ByteDigest() {
  const DigestFunctions* functions = digestFunctions();
  if (functions == nullptr) return;
  EVP_MD_CTX* context = functions->newContext();
  if (context != nullptr && functions->start(context, functions->sha256(), nullptr) != 1) {
    functions->freeContext(context);
    context = nullptr;
  }
  context_ = context;
  failed_ = context == nullptr;
}

ByteDigest::~ByteDigest() {
  // A context exists only if the functions were found, so the pointer needs no test here.
  if (context_ != nullptr) digestFunctions()->freeContext(contextOf(context_));
}

// The size is counted even without a context. After one failed update no more bytes are hashed,
// and finish() turns the flag into the error.
void ByteDigest::add(const char* data, size_t size) {
  bytes_ += size;
  if (context_ != nullptr && !failed_ && digestFunctions()->update(contextOf(context_), data, size) != 1) {
    failed_ = true;
  }
}

MaybeError ByteDigest::finish(const std::string& path, FileDigest& digest) {
  const DigestFunctions* functions = digestFunctions();
  // Tested before the context, which is null in this case too, so that a missing library gets its
  // own message instead of a read error.
  if (functions == nullptr) return Error{std::string("Unable to load ") + cryptoLibrary + " to hash " + path};
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (failed_ || context_ == nullptr || functions->finish(contextOf(context_), hash, &length) != 1) {
    return Error{"Unable to read " + path};
  }
  digest.bytes = bytes_;
  digest.sha256 = toHex(hash, length);
  return std::nullopt;
}

MaybeError digestFile(const std::string& path, FileDigest& digest) {
  // Asked first, so that no file is read for a digest that cannot be made.
  if (digestFunctions() == nullptr) {
    return Error{std::string("Unable to load ") + cryptoLibrary + " to hash " + path};
  }
  const Error cannotRead{"Unable to read " + path};
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return cannotRead;
  ByteDigest byteDigest;
  std::vector<char> block(blockBytes);
  size_t count = 0;
  while ((count = std::fread(block.data(), 1, block.size(), file.get())) > 0) byteDigest.add(block.data(), count);
  // fread gives 0 both at the end of the file and on an error; only ferror tells them apart.
  if (std::ferror(file.get()) != 0) return cannotRead;
  return byteDigest.finish(path, digest);
}

}  // namespace velmor
