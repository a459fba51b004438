#pragma once

// Runs the built velmor binary with a pseudo-terminal as its standard output and error, as a
// user watching it on a terminal does, and collects the bytes the terminal was sent.
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/velmor_process.h"

namespace velmor::testing {

// The terminal passes every byte unchanged (no line-end translation) and is wide enough that
// no line wraps. ProcessResult::output holds both streams, errors stays empty.
inline ProcessResult runVelmorOnTerminal(const std::vector<std::string>& arguments,
                                         const std::filesystem::path& folder) {
  std::vector<std::string> words{VELMOR_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string workingFolder = folder.string();

  termios settings{};
  cfmakeraw(&settings);
  settings.c_cflag |= CREAD;
  cfsetspeed(&settings, B38400);
  winsize size{};
  size.ws_row = 50;
  size.ws_col = 250;

  ProcessResult result;
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, &settings, &size);
  if (pid < 0) return result;
  if (pid == 0) {  // only calls that are safe after a fork of a threaded process
    if (chdir(workingFolder.c_str()) != 0) _exit(127);
    execv(VELMOR_BINARY, argv.data());
    _exit(127);
  }
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(terminal, buffer, sizeof buffer);
    if (count > 0) {
      result.output.append(buffer, static_cast<size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed its side
    }
  }
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace velmor::testing
