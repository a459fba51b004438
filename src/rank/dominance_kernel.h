#pragma once

#include <cstddef>
#include <cstdint>

namespace velmor {

// Does row a dominate row b, larger values being better? Both rows hold blockCount blocks of 8
// floats, checked in the given order (each block number once). Weak: a >= b on every value.
// Strict: also a > b on at least one. Rejects as soon as a block holds a value of a below b's,
// exactly as the element-wise test "a < b" does; the order changes only how soon.
using DominanceKernel = bool (*)(const float* a, const float* b, const uint32_t* blockOrder, size_t blockCount);

// The kernels for this processor: vectorised where AVX2 is present, portable otherwise. The
// choice is made once.
DominanceKernel weakDominanceKernel();
DominanceKernel strictDominanceKernel();

// The portable kernels, also the reference for the vectorised ones.
bool dominatesWeakPortable(const float* a, const float* b, const uint32_t* blockOrder, size_t blockCount);
bool dominatesStrictPortable(const float* a, const float* b, const uint32_t* blockOrder, size_t blockCount);

}  // namespace velmor
