// velmor: ranks the cases of a percentile table by stochastic dominance and places the rank
// values on a grid. The command line and the console; the run itself is the pipeline's.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include <malloc.h>

#include "app/command_line.h"
#include "app/console.h"
#include "app/processes.h"
#include "app/run_paths.h"
#include "core/version.h"
#include "geo/geo_module.h"
#include "output/output_file.h"
#include "pipeline/option_table.h"
#include "pipeline/run_pipeline.h"

namespace {

using namespace velmor;

constexpr int failureCode = 8;

// What a process writes to the console: process 0 speaks for all of a run over several.
struct ConsoleStreams {
  std::ostream nowhere{nullptr};
  std::ostream& out;
  std::ostream& err;

  explicit ConsoleStreams(const ProcessGroup& processes)
      : out(processes.rank == 0 ? std::cout : nowhere), err(processes.rank == 0 ? std::cerr : nowhere) {}
};

int fail(std::ostream& err, const Error& error) {
  err << error.message << std::endl;
  for (const std::string& hint : error.hints) err << hintLine(hint) << std::endl;
  return failureCode;
}

int run(const std::string& program, const std::vector<std::string>& arguments, const ProcessGroup& processes) {
  ConsoleStreams console(processes);
  std::ostream& out = console.out;
  std::ostream& err = console.err;
  const auto fail = [&err](const Error& error) { return ::fail(err, error); };
  removeTemporaryFilesOnSignals();
  out << "Velmor " << programVersion << " - SSD Ranking Utility" << std::endl;

  CommandLine commandLine;
  if (MaybeError error = parseCommandLine(arguments, loadGeoModule, commandLine)) return fail(*error);
  RunOptions& options = commandLine.options;
  if (commandLine.showHelp) {
    printUsage(out);
    out << std::endl << optionHelpText() << std::flush;
    return 0;
  }
  if (commandLine.showVersion) return 0;

  if (commandLine.paths.empty()) printUsage(out);
  const InputLayout inputLayout = options.settings.inputLayout;
  options.paths = takePaths(commandLine.paths, inputLayout);
  const bool raster = options.rasterInput;
  if (raster ? !hasEnoughRasterPaths(commandLine.paths) : !hasEnoughPaths(commandLine.paths, inputLayout)) {
    out << "Insufficient number of arguments:" << std::endl;
    out << (raster ? rasterUsageLine() : "velmor.exe InputFile OutputPrefix LinkFile") << std::endl;
    const std::string hint = raster ? std::string() : missingPathHint(commandLine.paths, inputLayout);
    if (!hint.empty()) err << hintLine(hint) << std::endl;
    return failureCode;
  }
  if (raster) {
    if (MaybeError error = checkNoLinkFile(commandLine.paths)) return fail(*error);
  }
  if (MaybeError error = checkPathLengths(options.paths, inputLayout)) return fail(*error);
  if (MaybeError error = checkProcessCount(options, processes.size)) return fail(*error);
  // Told before the work rather than after the ranking.
  const GeoFunctions* geo = nullptr;
  if (needsGeoFunctions(options)) {
    if (MaybeError error = loadGeoModule(geo)) return fail(*error);
  }
  options.commandLine = {program};
  options.commandLine.insert(options.commandLine.end(), arguments.begin(), arguments.end());

  out << std::endl << "Started on ";
  printTimestamp(out, "\t");
  out << std::endl;
  const RunHooks hooks{.out = &out,
                       .outKind = processes.consoleForwarded ? ConsoleKind::fileOrPipe : standardOutputKind(),
                       .warning = [&err](const std::string& warning) { err << warning << std::endl; },
                       .processes = &processes};
  if (processes.rank != 0) return joinRanking(options, geo, hooks) ? failureCode : 0;
  if (MaybeError error = runPipeline(options, geo, hooks)) return fail(*error);
  out << std::endl << std::endl << "Finished on";
  printTimestamp(out, " ");
  out << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Buffers of a megabyte or more (the per-case vectors of large tables) are mapped on their own
  // and go back to the system when freed. By default the threshold rises to the largest buffer
  // freed, and later ones come from the heaps: there the sweeps of a million-cell run, which make
  // and free such buffers on several threads, leave gaps that later ones do not fit, and its
  // peak memory grew by 30 MB over the last sweeps.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 2 << 20);
  const ProcessGroup processes = startProcesses(argc, argv);
  int exitCode = failureCode;
  try {
    exitCode = run(argc > 0 ? argv[0] : "velmor", std::vector<std::string>(argv + 1, argv + argc), processes);
  } catch (const std::bad_alloc&) {
    std::cerr << "Not enough memory to complete the run" << std::endl;
    // The other processes may be waiting for this one.
    if (processes.size > 1) abortProcesses(failureCode);
  }
  endProcesses();
  return exitCode;
}
