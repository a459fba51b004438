#pragma once

// Runs the built velmor binary as a child process, without a shell, and collects what it writes.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace velmor::testing {

struct ProcessResult {
  int exitCode = -1;    // when it exited
  int signal = 0;       // when a signal ended it
  std::string output;   // standard output
  std::string errors;   // standard error
};

// A started child whose output can be read while it runs.
struct RunningProcess {
  pid_t pid = -1;
  int outputPipe = -1;
  int errorPipe = -1;
};

// Starts the program at words[0] with the arguments that follow, in folder.
inline RunningProcess startProgram(std::vector<std::string> words, const std::filesystem::path& folder) {
  int output[2];
  int errors[2];
  if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  RunningProcess process;
  const int spawned = posix_spawn(&process.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  close(errors[1]);
  process.outputPipe = output[0];
  process.errorPipe = errors[0];
  if (spawned != 0) process.pid = -1;
  return process;
}

inline RunningProcess startVelmor(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
  std::vector<std::string> words{VELMOR_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return startProgram(std::move(words), folder);
}

// Reads both pipes until the output holds text (or, with an empty text, until both close).
// True when the text was seen.
inline bool readUntil(RunningProcess& process, ProcessResult& result, const std::string& text) {
  pollfd pipes[2] = {{process.outputPipe, POLLIN, 0}, {process.errorPipe, POLLIN, 0}};
  std::string* sinks[2] = {&result.output, &result.errors};
  int* descriptors[2] = {&process.outputPipe, &process.errorPipe};
  char buffer[65536];
  while (pipes[0].fd >= 0 || pipes[1].fd >= 0) {
    if (!text.empty() && result.output.find(text) != std::string::npos) return true;
    if (poll(pipes, 2, -1) < 0) return false;
    for (int index = 0; index < 2; ++index) {
      if (pipes[index].fd < 0 || pipes[index].revents == 0) continue;
      const ssize_t count = read(pipes[index].fd, buffer, sizeof buffer);
      if (count > 0) {
        sinks[index]->append(buffer, static_cast<size_t>(count));
      } else {
        close(pipes[index].fd);
        pipes[index].fd = *descriptors[index] = -1;
      }
    }
  }
  return !text.empty() && result.output.find(text) != std::string::npos;
}

// Reads the rest of the output and waits for the child to end.
inline void finish(RunningProcess& process, ProcessResult& result) {
  readUntil(process, result, "");
  int status = 0;
  waitpid(process.pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

inline ProcessResult runProgram(std::vector<std::string> words, const std::filesystem::path& folder) {
  RunningProcess process = startProgram(std::move(words), folder);
  ProcessResult result;
  if (process.pid < 0) return result;
  finish(process, result);
  return result;
}

inline ProcessResult runVelmor(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
  std::vector<std::string> words{VELMOR_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return runProgram(std::move(words), folder);
}

}  // namespace velmor::testing
