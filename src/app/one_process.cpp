/*
 * Serves a run on this process alone, with a default ProcessGroup.
 */
#include <cstdlib>

#include "app/processes.h"

namespace velmor {

ProcessGroup startProcesses(int&, char**&) { return ProcessGroup{}; }

void endProcesses() {}

void abortProcesses(int exitCode) { std::exit(exitCode); }

}  // namespace velmor
