#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace velmor {

// A hint to the system; nothing changes where it has no huge pages.
void adviseHugePages(void* block, size_t bytes);

// Leaves new elements uninitialised, for buffers that are filled right after they are sized, and
// asks for huge pages for large buffers: the prepared rows are read all over during the
// ranking, and huge pages spare both the page faults of filling them and the address
// translation misses. A large buffer takes whole huge pages, its end included: the part of a
// last, partial one would otherwise fill by small pages, a page fault each (in a virtual
// machine some microseconds apiece, as long as filling the rest of the buffer).
template <typename T>
struct BulkAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = BulkAllocator<U>;
  };
  BulkAllocator() = default;
  template <typename U>
  BulkAllocator(const BulkAllocator<U>&) {}

  T* allocate(size_t count) {
    const size_t bytes = count * sizeof(T);
    if (bytes < hugePageBytes) return std::allocator<T>::allocate(count);
    const size_t wholePages = (bytes - 1) / hugePageBytes * hugePageBytes + hugePageBytes;
    void* block = ::operator new(wholePages, std::align_val_t{hugePageBytes});
    adviseHugePages(block, wholePages);
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t count) {
    if (count * sizeof(T) < hugePageBytes) {
      std::allocator<T>::deallocate(block, count);
    } else {
      ::operator delete(block, std::align_val_t{hugePageBytes});
    }
  }
  template <typename U, typename... Arguments>
  void construct(U* place, Arguments&&... arguments) {
    if constexpr (sizeof...(Arguments) == 0) {
      ::new (static_cast<void*>(place)) U;
    } else {
      ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
  }

  static constexpr size_t hugePageBytes = size_t{2} << 20;
};

}  // namespace velmor
