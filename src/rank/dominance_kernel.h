#pragma once

#include <cstddef>

namespace velmor {

// Does row a dominate row b, larger values being better? Both rows hold blockCount blocks of 8
// floats. Weak: a >= b on every value. Strict: also a > b on at least one. Rejects as soon as a
// block holds a value of a below b's, exactly as the element-wise test "a < b" does.
using DominanceKernel = bool (*)(const float* a, const float* b, size_t blockCount);

// The kernels for this processor: vectorised where AVX2 is present, portable otherwise. The
// choice is made once.
DominanceKernel weakDominanceKernel();
DominanceKernel strictDominanceKernel();

// The portable kernels, also the reference for the vectorised ones.
bool dominatesWeakPortable(const float* a, const float* b, size_t blockCount);
bool dominatesStrictPortable(const float* a, const float* b, size_t blockCount);

}  // namespace velmor
