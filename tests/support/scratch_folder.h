#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <algorithm>
#include <iterator>
#include <vector>
#include <system_error>

namespace velmor::testing {

// The whole content of a file, byte for byte (empty when it cannot be read).
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The names of the entries of a folder, sorted.
inline std::vector<std::string> filesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A folder of its own under the system's temporary folder, removed with everything in it when
// the test ends. Files are written byte for byte (binary mode), so line ends are exactly as given.
class ScratchFolder {
 public:
  ScratchFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "velmor-";
    name += test != nullptr ? std::string(test->test_suite_name()) + "-" + test->name() : "test";
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    name += "-" + std::to_string(::getpid()) + "-" + std::to_string(++folderCount());
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

  // Writes the bytes to the named file in the folder and gives its full path.
  std::string write(const std::string& fileName, std::string_view bytes) const {
    const std::filesystem::path file = path_ / fileName;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    EXPECT_TRUE(out) << "could not write " << file;
    return file.string();
  }

  // A path in the folder that names no file.
  std::string missing(const std::string& fileName) const { return (path_ / fileName).string(); }

 private:
  static int& folderCount() {
    static int count = 0;
    return count;
  }

  std::filesystem::path path_;
};

}  // namespace velmor::testing
