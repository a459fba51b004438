#include "output/output_file.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmor {
namespace {

constexpr size_t bufferSize = size_t{1} << 20;

// The temporary files being written, kept where a signal handler can reach them without
// allocating: fixed slots of fixed-size paths.
constexpr size_t slotCount = 8;
constexpr size_t longestTemporaryPath = 4096;
struct TemporarySlot {
  std::atomic<bool> used{false};
  char path[longestTemporaryPath];
};
std::array<TemporarySlot, slotCount> temporarySlots;

void registerTemporary(const std::string& path) {
  if (path.size() >= longestTemporaryPath) return;
  for (TemporarySlot& slot : temporarySlots) {
    if (slot.used.load()) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used.store(true);
    return;
  }
}

void unregisterTemporary(const std::string& path) {
  for (TemporarySlot& slot : temporarySlots) {
    if (slot.used.load() && path == slot.path) slot.used.store(false);
  }
}

extern "C" void removeTemporariesAndRaise(int signalNumber) {
  for (TemporarySlot& slot : temporarySlots) {
    if (slot.used.load()) ::unlink(slot.path);
  }
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

Error writeFailure(const OutputFile& file) { return Error{"Unable to write output file " + file.name}; }

// Flushes to disk and closes; true when every write reached the file.
bool closeStream(OutputFile& file) {
  const bool written = std::fflush(file.stream) == 0 && std::ferror(file.stream) == 0 &&
                       ::fsync(::fileno(file.stream)) == 0;
  const bool closed = std::fclose(file.stream) == 0;
  file.stream = nullptr;
  return written && closed;
}

void removeTemporary(OutputFile& file) {
  if (file.temporaryName.empty()) return;
  ::unlink(file.temporaryName.c_str());
  unregisterTemporary(file.temporaryName);
  file.temporaryName.clear();
}

// Syncs a file that another writer filled and closed.
bool syncFilledFile(const OutputFile& file) {
  const int descriptor = ::open(file.temporaryName.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool synced = ::fsync(descriptor) == 0;
  return ::close(descriptor) == 0 && synced;
}

bool moveIntoPlace(OutputFile& file) {
  if (file.filledByPath && !syncFilledFile(file)) return false;
  if (std::rename(file.temporaryName.c_str(), file.name.c_str()) != 0) return false;
  unregisterTemporary(file.temporaryName);
  file.temporaryName.clear();
  return true;
}

}  // namespace

OutputFile::~OutputFile() { abandonOutputFile(*this); }

MaybeError createOutputFile(OutputFile& file, const std::string& name, std::string_view createMessage) {
  abandonOutputFile(file);
  file.name = name;
  file.filledByPath = false;
  std::string pattern = name + ".velmor-XXXXXX";
  const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (descriptor < 0) return Error{std::string(createMessage) + name};
  // The temporary file starts private; the result gets the permissions a new file would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(descriptor, 0666 & ~mask);
  file.temporaryName = pattern;
  registerTemporary(file.temporaryName);
  file.stream = ::fdopen(descriptor, "wb");
  if (file.stream == nullptr) {
    ::close(descriptor);
    removeTemporary(file);
    return Error{std::string(createMessage) + name};
  }
  std::setvbuf(file.stream, nullptr, _IOFBF, bufferSize);
  return std::nullopt;
}

MaybeError reserveOutputFile(OutputFile& file, const std::string& name, std::string_view createMessage) {
  if (MaybeError error = createOutputFile(file, name, createMessage)) return error;
  std::fclose(file.stream);
  file.stream = nullptr;
  file.filledByPath = true;
  return std::nullopt;
}

MaybeError closeOutputFile(OutputFile& file) {
  if (file.stream == nullptr || closeStream(file)) return std::nullopt;
  removeTemporary(file);
  return writeFailure(file);
}

MaybeError commitOutputFiles(std::initializer_list<OutputFile*> files) {
  MaybeError failure;
  for (OutputFile* file : files) {
    if (file->stream != nullptr && !closeStream(*file) && !failure) failure = writeFailure(*file);
  }
  if (!failure) {
    for (OutputFile* file : files) {
      if (!file->temporaryName.empty() && !moveIntoPlace(*file) && !failure) failure = writeFailure(*file);
    }
  }
  if (failure) {
    for (OutputFile* file : files) removeTemporary(*file);
  }
  return failure;
}

void abandonOutputFile(OutputFile& file) {
  if (file.stream != nullptr) std::fclose(file.stream);
  file.stream = nullptr;
  removeTemporary(file);
}

void removeTemporaryFilesOnSignals() {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) std::signal(signalNumber, removeTemporariesAndRaise);
}

}  // namespace velmor
