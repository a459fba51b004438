/*
 * Writes each result under a temporary name beside its final one, so that a partly written file
 * never carries the final name. A file is created or reserved, filled, then finished (flushed,
 * synced, checked) and at last renamed; commitOutputFiles does the last two steps for a whole
 * group. Until the rename, the temporary's path also stands in a global slot table, which the
 * signal handler walks to delete what an interrupted run would leave behind. Abandoning a file,
 * which its destructor does too, deletes the temporary.
 */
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
// allocating: fixed slots of fixed-size paths. A slot is claimed before its path is written and
// marked in use after, so that the handler never reads a path half written.
constexpr size_t slotCount = 16;
constexpr size_t longestTemporaryPath = 4096;
enum SlotState : int { slotFree, slotClaimed, slotInUse };
struct TemporarySlot {
  std::atomic<int> state{slotFree};
  char path[longestTemporaryPath];
};
std::array<TemporarySlot, slotCount> temporarySlots;

// A path of 4095 bytes still fits with its terminator. A longer one, or one that finds all 16
// slots taken, is not registered, and a signal then leaves that file in place.
void registerTemporary(const std::string& path) {
  if (path.size() >= longestTemporaryPath) return;
  for (TemporarySlot& slot : temporarySlots) {
    int expected = slotFree;
    // The exchange lets just one thread take a free slot; a loser moves on to the next.
    if (!slot.state.compare_exchange_strong(expected, slotClaimed)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(slotInUse);
    return;
  }
}

void unregisterTemporary(const std::string& path) {
  for (TemporarySlot& slot : temporarySlots) {
    if (slot.state.load() == slotInUse && path == slot.path) slot.state.store(slotFree);
  }
}

// Uses only calls that are allowed in a signal handler: no allocation, no locks, no streams.
// Restoring the default action before raising the signal again makes the process end by that
// signal, as its parent expects, instead of entering this handler once more.
extern "C" void removeTemporariesAndRaise(int signalNumber) {
  for (TemporarySlot& slot : temporarySlots) {
    if (slot.state.load() == slotInUse) ::unlink(slot.path);
  }
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

Error writeFailure(const OutputFile& file) { return Error{"Unable to write output file " + file.name}; }

// Flushes to disk and closes; true when every write reached the file.
bool closeStream(OutputFile& file) {
  // ferror catches a write that failed earlier, even when the last flush succeeds. The stream is
  // closed below whatever the outcome here.
  const bool written = std::fflush(file.stream) == 0 && std::ferror(file.stream) == 0 &&
                       ::fsync(::fileno(file.stream)) == 0;
  const bool closed = std::fclose(file.stream) == 0;
  file.stream = nullptr;
  return written && closed;
}

void removeCompanion(OutputFile& file) {
  if (file.companionName.empty()) return;
  ::unlink(file.companionName.c_str());
  unregisterTemporary(file.companionName);
  file.companionName.clear();
}

// Unlinks before unregistering, so a signal between the two finds the path still listed and merely
// tries to delete it again. Cleared names make a second call do nothing.
void removeTemporary(OutputFile& file) {
  removeCompanion(file);
  if (file.temporaryName.empty()) return;
  ::unlink(file.temporaryName.c_str());
  unregisterTemporary(file.temporaryName);
  file.temporaryName.clear();
}

// A folder in the way fails the rename; found before any file is renamed.
bool nameTakenByFolder(const OutputFile& file) {
  // lstat does not follow links: a symbolic link to a folder is no obstacle, since rename replaces
  // the link itself.
  struct stat status {};
  return ::lstat(file.name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Syncs a file that another writer filled and closed.
bool syncFilledFile(const OutputFile& file) {
  const int descriptor = ::open(file.temporaryName.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool synced = ::fsync(descriptor) == 0;
  return ::close(descriptor) == 0 && synced;
}

bool moveIntoPlace(OutputFile& file) {
  removeCompanion(file);
  // The slot is released only after the rename. A signal in between unlinks the old temporary
  // name, which no longer exists, and the result stays.
  if (std::rename(file.temporaryName.c_str(), file.name.c_str()) != 0) return false;
  unregisterTemporary(file.temporaryName);
  file.temporaryName.clear();
  return true;
}

}  // namespace

OutputFile::~OutputFile() { abandonOutputFile(*this); }

MaybeError createOutputFile(OutputFile& file, const std::string& name, std::string_view createMessage) {
  // Drops whatever the object held before, so it can be reused for another file.
  abandonOutputFile(file);
  file.name = name;
  file.filledByPath = false;
  // The temporary lies in the target's own folder, so the later rename stays within one file
  // system. mkostemp replaces the six X in place, which makes pattern the real path.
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
  // A failed fdopen leaves the descriptor open, so it is closed by hand.
  if (file.stream == nullptr) {
    ::close(descriptor);
    removeTemporary(file);
    return Error{std::string(createMessage) + name};
  }
  std::setvbuf(file.stream, nullptr, _IOFBF, bufferSize);
  return std::nullopt;
}

MaybeError reserveOutputFile(OutputFile& file, const std::string& name, std::string_view createMessage,
                             std::string_view companionSuffix) {
  if (MaybeError error = createOutputFile(file, name, createMessage)) return error;
  // Only the name is kept, for a writer that opens the path itself. The companion is registered
  // before it exists; deleting a missing file does no harm.
  std::fclose(file.stream);
  file.stream = nullptr;
  file.filledByPath = true;
  if (!companionSuffix.empty()) {
    file.companionName = file.temporaryName + std::string(companionSuffix);
    registerTemporary(file.companionName);
  }
  return std::nullopt;
}

MaybeError closeOutputFile(OutputFile& file) {
  // The temporary name survives a successful close, so finishing and renaming still work later.
  if (file.stream == nullptr || closeStream(file)) return std::nullopt;
  removeTemporary(file);
  return writeFailure(file);
}

MaybeError finishOutputFiles(std::span<OutputFile* const> files) {
  MaybeError failure;
  for (OutputFile* file : files) {
    // closeStream stands before the test of failure so that every stream is closed, even after an
    // earlier one failed.
    if (file->stream != nullptr && !closeStream(*file) && !failure) failure = writeFailure(*file);
  }
  // Every file is checked before any is renamed, so a failure found here leaves none of the group
  // under its final name.
  for (const OutputFile* file : files) {
    if (failure) break;
    if (file->temporaryName.empty()) continue;
    if ((file->filledByPath && !syncFilledFile(*file)) || nameTakenByFolder(*file)) failure = writeFailure(*file);
  }
  if (failure) {
    for (OutputFile* file : files) removeTemporary(*file);
  }
  return failure;
}

MaybeError renameOutputFiles(std::span<OutputFile* const> files) {
  MaybeError failure;
  // After a failed rename, that file and the ones behind it lose their temporaries; files already
  // moved keep their final names.
  for (OutputFile* file : files) {
    if (!failure && !file->temporaryName.empty() && !moveIntoPlace(*file)) failure = writeFailure(*file);
    if (failure) removeTemporary(*file);
  }
  return failure;
}

MaybeError commitOutputFiles(std::span<OutputFile* const> files) {
  if (MaybeError error = finishOutputFiles(files)) return error;
  return renameOutputFiles(files);
}

void abandonOutputFile(OutputFile& file) {
  if (file.stream != nullptr) std::fclose(file.stream);
  file.stream = nullptr;
  removeTemporary(file);
}

void removeOnSignals(const std::string& path) { registerTemporary(path); }

void keepOnSignals(const std::string& path) { unregisterTemporary(path); }

void removeTemporaryFilesOnSignals() {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) std::signal(signalNumber, removeTemporariesAndRaise);
}

}  // namespace velmor
