/*
 * Tests dominance between two rows block by block, leaving at the first block where a falls below
 * b. The weak and strict tests each have a portable and an AVX2 form with the same outcome, and
 * the two selectors at the end hand out one of them. Equal rows dominate each other in the weak
 * test and neither does in the strict one.
 */
#include "rank/dominance_kernel.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace velmor {
namespace {

// Has to match rowAlignment, the unit in which the callers number the blocks; it is also the
// number of floats in one AVX2 register.
constexpr size_t blockWidth = 8;

#if defined(__x86_64__)
// The target attribute allows AVX2 instructions in this function alone, so it may run only where
// hasAvx2 holds.
__attribute__((target("avx2"))) bool dominatesWeakAvx2(const float* a, const float* b, const uint32_t* blockOrder,
                                                       size_t blockCount) {
  for (size_t k = 0; k < blockCount; ++k) {
    const size_t offset = size_t{blockOrder[k]} * blockWidth;
    // The ordered comparison is false when either value is NaN, just like the scalar a < b, so a
    // NaN never rejects.
    const __m256 below = _mm256_cmp_ps(_mm256_loadu_ps(a + offset), _mm256_loadu_ps(b + offset), _CMP_LT_OQ);
    if (!_mm256_testz_ps(below, below)) return false;
  }
  return true;
}

__attribute__((target("avx2"))) bool dominatesStrictAvx2(const float* a, const float* b, const uint32_t* blockOrder,
                                                         size_t blockCount) {
  __m256 above = _mm256_setzero_ps();
  for (size_t k = 0; k < blockCount; ++k) {
    const size_t offset = size_t{blockOrder[k]} * blockWidth;
    const __m256 x = _mm256_loadu_ps(a + offset);
    const __m256 y = _mm256_loadu_ps(b + offset);
    const __m256 below = _mm256_cmp_ps(x, y, _CMP_LT_OQ);
    if (!_mm256_testz_ps(below, below)) return false;
    // Collects wins over all blocks, because a later block may still reject: a = (5, 1) against b
    // = (4, 2) wins at the first value yet fails at the second.
    above = _mm256_or_ps(above, _mm256_cmp_ps(x, y, _CMP_GT_OQ));
  }
  return !_mm256_testz_ps(above, above);
}

bool hasAvx2() { return __builtin_cpu_supports("avx2"); }
#endif

}  // namespace

bool dominatesWeakPortable(const float* a, const float* b, const uint32_t* blockOrder, size_t blockCount) {
  for (size_t k = 0; k < blockCount; ++k) {
    const size_t offset = size_t{blockOrder[k]} * blockWidth;
    for (size_t i = offset; i < offset + blockWidth; ++i) {
      if (a[i] < b[i]) return false;
    }
  }
  return true;
}

bool dominatesStrictPortable(const float* a, const float* b, const uint32_t* blockOrder, size_t blockCount) {
  bool above = false;
  for (size_t k = 0; k < blockCount; ++k) {
    const size_t offset = size_t{blockOrder[k]} * blockWidth;
    for (size_t i = offset; i < offset + blockWidth; ++i) {
      if (a[i] < b[i]) return false;
      above = above || a[i] > b[i];
    }
  }
  return above;
}

DominanceKernel weakDominanceKernel() {
#if defined(__x86_64__)
  // The static is initialised once, on the first call, even when several threads arrive together.
  static const DominanceKernel kernel = hasAvx2() ? dominatesWeakAvx2 : dominatesWeakPortable;
  return kernel;
#else
  return dominatesWeakPortable;
#endif
}

DominanceKernel strictDominanceKernel() {
#if defined(__x86_64__)
  static const DominanceKernel kernel = hasAvx2() ? dominatesStrictAvx2 : dominatesStrictPortable;
  return kernel;
#else
  return dominatesStrictPortable;
#endif
}

}  // namespace velmor
