#include <mpi.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "app/processes.h"

namespace velmor {
namespace {

// MPI counts are ints: larger buffers go in pieces.
constexpr size_t largestPiece = INT_MAX / 2;

int intCount(size_t count) { return static_cast<int>(count); }

void orBytes(uint8_t* bytes, size_t count) {
  for (size_t done = 0; done < count; done += largestPiece) {
    const size_t piece = std::min(largestPiece, count - done);
    MPI_Allreduce(MPI_IN_PLACE, bytes + done, intCount(piece), MPI_UINT8_T, MPI_BOR, MPI_COMM_WORLD);
  }
}

void broadcast(void* data, size_t bytes, int root) {
  auto* start = static_cast<char*>(data);
  for (size_t done = 0; done < bytes; done += largestPiece) {
    MPI_Bcast(start + done, intCount(std::min(largestPiece, bytes - done)), MPI_BYTE, root, MPI_COMM_WORLD);
  }
}

uint64_t maximum(uint64_t value) {
  uint64_t largest = 0;
  MPI_Allreduce(&value, &largest, 1, MPI_UINT64_T, MPI_MAX, MPI_COMM_WORLD);
  return largest;
}

double smallest(double value) {
  double least = 0;
  MPI_Allreduce(&value, &least, 1, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD);
  return least;
}

void allGather(const void* mine, size_t bytes, void* all) {
  MPI_Allgather(mine, intCount(bytes), MPI_BYTE, all, intCount(bytes), MPI_BYTE, MPI_COMM_WORLD);
}

// Counts and places in records of a type of their own, so that only the record counts need to
// fit an int.
void exchange(const void* send, const uint64_t* sendCounts, void* receive, const uint64_t* receiveCounts,
              size_t recordBytes) {
  int size = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  std::vector<int> sent(static_cast<size_t>(size)), sentAt(sent.size()), received(sent.size()),
      receivedAt(sent.size());
  uint64_t sendAt = 0;
  uint64_t receiveAt = 0;
  for (size_t p = 0; p < sent.size(); ++p) {
    sent[p] = intCount(sendCounts[p]);
    sentAt[p] = intCount(sendAt);
    received[p] = intCount(receiveCounts[p]);
    receivedAt[p] = intCount(receiveAt);
    sendAt += sendCounts[p];
    receiveAt += receiveCounts[p];
  }
  MPI_Datatype record;
  MPI_Type_contiguous(intCount(recordBytes), MPI_BYTE, &record);
  MPI_Type_commit(&record);
  MPI_Alltoallv(send, sent.data(), sentAt.data(), record, receive, received.data(), receivedAt.data(), record,
                MPI_COMM_WORLD);
  MPI_Type_free(&record);
}

int worldRank() {
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  return rank;
}

int worldSize() {
  int size = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  return size;
}

// Process 0 receives each process's values in turn, a piece at a time, so that no count or
// displacement passes an int however many values there are.
void gatherInt32(const int32_t* values, size_t count, int32_t* gathered, const size_t* counts) {
  const int size = worldSize();
  if (worldRank() != 0) {
    for (size_t done = 0; done < count; done += largestPiece / sizeof(int32_t)) {
      const size_t piece = std::min(largestPiece / sizeof(int32_t), count - done);
      MPI_Send(values + done, intCount(piece), MPI_INT32_T, 0, 0, MPI_COMM_WORLD);
    }
    return;
  }
  std::copy(values, values + count, gathered);
  size_t at = count;
  for (int process = 1; process < size; ++process) {
    const size_t expected = counts[process];
    for (size_t done = 0; done < expected; done += largestPiece / sizeof(int32_t)) {
      const size_t piece = std::min(largestPiece / sizeof(int32_t), expected - done);
      MPI_Recv(gathered + at + done, intCount(piece), MPI_INT32_T, process, 0, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    }
    at += expected;
  }
}

void gatherDoubles(const double* values, size_t count, double* gathered) {
  MPI_Gather(values, intCount(count), MPI_DOUBLE, gathered, intCount(count), MPI_DOUBLE, 0, MPI_COMM_WORLD);
}

// A launcher (mpirun, mpiexec, srun) tells each process its place in one of these. Without them
// the program was started as a plain program: it runs alone and without MPI, whose start on its
// own (as a singleton) takes half a second.
bool startedByLauncher() {
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE", "PMI_RANK", "PMIX_RANK"}) {
    if (std::getenv(name) != nullptr) return true;
  }
  return false;
}

}  // namespace

ProcessGroup startProcesses(int& argc, char**& argv) {
  if (!startedByLauncher()) return ProcessGroup{};
  // Only the thread that started the run calls MPI; the workers of each process never do.
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  return ProcessGroup{.rank = worldRank(),
                      .size = worldSize(),
                      .consoleForwarded = true,
                      .orBytes = orBytes,
                      .broadcast = broadcast,
                      .maximum = maximum,
                      .smallest = smallest,
                      .allGather = allGather,
                      .exchange = exchange,
                      .gatherInt32 = gatherInt32,
                      .gatherDoubles = gatherDoubles};
}

void endProcesses() {
  int started = 0;
  MPI_Initialized(&started);
  if (started != 0) MPI_Finalize();
}

void abortProcesses(int exitCode) {
  int started = 0;
  MPI_Initialized(&started);
  if (started != 0) MPI_Abort(MPI_COMM_WORLD, exitCode);
  std::exit(exitCode);
}

}  // namespace velmor
