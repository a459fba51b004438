#include "rank/dominance_kernel.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace velmor {
namespace {

constexpr size_t blockWidth = 8;

#if defined(__x86_64__)
__attribute__((target("avx2"))) bool dominatesWeakAvx2(const float* a, const float* b, size_t blockCount) {
  for (size_t block = 0; block < blockCount; ++block) {
    const __m256 below = _mm256_cmp_ps(_mm256_loadu_ps(a + block * blockWidth), _mm256_loadu_ps(b + block * blockWidth),
                                       _CMP_LT_OQ);
    if (!_mm256_testz_ps(below, below)) return false;
  }
  return true;
}

__attribute__((target("avx2"))) bool dominatesStrictAvx2(const float* a, const float* b, size_t blockCount) {
  __m256 above = _mm256_setzero_ps();
  for (size_t block = 0; block < blockCount; ++block) {
    const __m256 x = _mm256_loadu_ps(a + block * blockWidth);
    const __m256 y = _mm256_loadu_ps(b + block * blockWidth);
    const __m256 below = _mm256_cmp_ps(x, y, _CMP_LT_OQ);
    if (!_mm256_testz_ps(below, below)) return false;
    above = _mm256_or_ps(above, _mm256_cmp_ps(x, y, _CMP_GT_OQ));
  }
  return !_mm256_testz_ps(above, above);
}

bool hasAvx2() { return __builtin_cpu_supports("avx2"); }
#endif

}  // namespace

bool dominatesWeakPortable(const float* a, const float* b, size_t blockCount) {
  const size_t count = blockCount * blockWidth;
  for (size_t k = 0; k < count; ++k) {
    if (a[k] < b[k]) return false;
  }
  return true;
}

bool dominatesStrictPortable(const float* a, const float* b, size_t blockCount) {
  const size_t count = blockCount * blockWidth;
  bool above = false;
  for (size_t k = 0; k < count; ++k) {
    if (a[k] < b[k]) return false;
    above = above || a[k] > b[k];
  }
  return above;
}

DominanceKernel weakDominanceKernel() {
#if defined(__x86_64__)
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
