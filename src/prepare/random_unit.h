#pragma once

#include <cstdint>

namespace velmor {

// Rounds x to digits decimals (digits clamped to 1..9): truncates x * 10^digits + 0.5 toward
// zero, so halves go up for positive x and toward zero for negative x.
double roundTo(double x, int16_t digits);

// The next value of a fixed pseudo-random sequence, in (0, 1]; the same sequence in every process.
// Each thread draws from a sequence of its own.
double randomUnit();

// Starts the calling thread's sequence again from its first value, as a new process does.
void restartRandomSequence();

}  // namespace velmor
