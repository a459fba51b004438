// File digests: sizes and SHA-256 of known texts, of a file longer than one read block, and the
// failures.
#include "input/file_digest.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/scratch_folder.h"

namespace velmor {
namespace {

using testing::ScratchFolder;

// The expected size is not a field, since the test takes it from content.size(): a new case needs
// just its text and the digest in lower-case hexadecimal.
struct KnownDigest {
  const char* name;
  std::string content;
  const char* sha256;
};

TEST(FileDigest, KnownTexts) {
  // The third text is 56 bytes long. SHA-256 padding adds at least 9 bytes, and 56 + 9 = 65 no
  // longer fits one 64-byte block, so the padding alone brings in the second block.
  const KnownDigest cases[] = {
      {"empty file", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two blocks of the algorithm", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"a million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  const ScratchFolder folder;
  for (const KnownDigest& c : cases) {
    SCOPED_TRACE(c.name);
    FileDigest digest;
    ASSERT_EQ(digestFile(folder.write("file", c.content), digest), std::nullopt);
    EXPECT_EQ(digest.bytes, c.content.size());
    EXPECT_EQ(digest.sha256, c.sha256);
  }
}

// A file read in several blocks gives the digest of the whole, as the system's sha256sum has it.
TEST(FileDigest, AFileOfSeveralBlocksIsHashedWhole) {
  std::mt19937 random(5);
  // 3 * 1048576 + 12345 = 3158073 bytes, so the length is not a multiple of 1 MiB.
  std::string content(3 * (size_t{1} << 20) + 12345, '\0');
  for (char& byte : content) byte = static_cast<char>(random());
  const ScratchFolder folder;
  const std::string path = folder.write("big", content);
  FileDigest digest;
  ASSERT_EQ(digestFile(path, digest), std::nullopt);
  EXPECT_EQ(digest.bytes, content.size());
  FILE* pipe = popen(("sha256sum '" + path + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // Room for 64 digits and a terminating zero. The zero initialisation provides the latter, as
  // fread takes at most 64 characters and leaves the file name after the digest unread.
  char expected[65] = {};
  const size_t read = std::fread(expected, 1, 64, pipe);
  pclose(pipe);
  ASSERT_EQ(read, 64u);
  EXPECT_EQ(digest.sha256, expected);
}

TEST(FileDigest, AFileThatCannotBeReadFails) {
  const ScratchFolder folder;
  // On Linux a directory can often be opened for reading and fails only when read, so it tests
  // another path than the absent file, with the same message.
  const std::string cases[] = {folder.missing("absent.txt"), folder.path().string()};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    FileDigest digest;
    const MaybeError error = digestFile(path, digest);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, "Unable to read " + path);
  }
}

}  // namespace
}  // namespace velmor
