/*
 * Passes madvise only the whole 4096-byte pages of the length, ignoring its result.
 */
#include "core/bulk_allocator.h"

#include <sys/mman.h>

namespace velmor {

void adviseHugePages(void* block, size_t bytes) {
  const size_t pageBytes = 4096;
  ::madvise(block, bytes / pageBytes * pageBytes, MADV_HUGEPAGE);
}

}  // namespace velmor
