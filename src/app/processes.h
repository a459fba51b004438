#pragma once

#include "core/process_group.h"

namespace velmor {

// The processes the program runs on: MPI's world in the program built with MPI when a launcher
// started it (mpirun -np P starts P of them), this process alone otherwise.

// Starts them, before anything else reads the command line.
ProcessGroup startProcesses(int& argc, char**& argv);

// Ends them, after the run on every process.
void endProcesses();

// Ends every process at once with the exit code, where this one cannot go on and the others may
// be waiting for it.
[[noreturn]] void abortProcesses(int exitCode);

}  // namespace velmor
