#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace mirel::test {
namespace {

using SteadyTime = std::chrono::steady_clock;

// "NAME=VALUE" entries: the test's environment with the changes.
std::vector<std::string> ChangedEnvironment(
    const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (!changes.contains(text.substr(0, text.find('=')))) entries.push_back(text);
  }
  for (const auto& [name, value] : changes)
    if (value) entries.push_back(name + "=" + *value);
  return entries;
}

}  // namespace

bool ChildProcess::Start(const std::vector<std::string>& arguments, const Options& options) {
  int outputEnds[2];
  if (pipe2(outputEnds, O_CLOEXEC) != 0) return false;
  int inputEnds[2] = {-1, -1};
  // A write to a program that has ended must fail, not end the test.
  if (options.pipeInput) signal(SIGPIPE, SIG_IGN);
  if (options.pipeInput && pipe2(inputEnds, O_CLOEXEC) != 0) {
    close(outputEnds[0]);
    close(outputEnds[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.pipeInput) {
    posix_spawn_file_actions_adddup2(&actions, inputEnds[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, outputEnds[1], STDOUT_FILENO);
  if (options.errorFile.empty()) {
    posix_spawn_file_actions_adddup2(&actions, outputEnds[1], STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (!options.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment = ChangedEnvironment(options.environment);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(outputEnds[1]);
  output_ = outputEnds[0];
  if (options.pipeInput) {
    close(inputEnds[0]);
    input_ = inputEnds[1];
  }
  if (spawned != 0) pid_ = -1;
  return spawned == 0;
}

bool ChildProcess::WriteInput(const std::string& text) {
  if (input_ < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(input_, text.data() + done, text.size() - done);
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

bool ChildProcess::WaitForLine(const std::string& prefix, std::string& line, int timeoutMs) {
  const auto end = SteadyTime::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    size_t newline;
    while ((newline = pending_.find('\n')) != std::string::npos) {
      line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      if (line.rfind(prefix, 0) == 0) return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyTime::now());
    if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
  }
}

int ChildProcess::Wait(int timeoutMs) {
  const auto end = SteadyTime::now() + std::chrono::milliseconds(timeoutMs);
  while (pid_ > 0 && SteadyTime::now() < end) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      DrainOutput();
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (!ReadSome(10)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

bool ChildProcess::Running() {
  if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
  return pid_ > 0;
}

bool ChildProcess::Signal(int signalNumber) { return pid_ > 0 && kill(pid_, signalNumber) == 0; }

void ChildProcess::Kill() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  CloseInput();
  if (output_ >= 0) close(output_);
  output_ = -1;
}

void ChildProcess::DrainOutput() {
  // The program has ended, but what it wrote last may still wait in the pipe.
  while (output_ >= 0) {
    pollfd entry{output_, POLLIN, 0};
    if (poll(&entry, 1, 1000) != 1 || !ReadSome(0)) return;
  }
}

bool ChildProcess::ReadSome(int timeoutMs) {
  if (output_ < 0) return false;
  pollfd entry{output_, POLLIN, 0};
  if (poll(&entry, 1, timeoutMs) != 1) return true;
  char buffer[4096];
  const ssize_t got = read(output_, buffer, sizeof(buffer));
  if (got <= 0) {
    close(output_);  // the program closed its end
    output_ = -1;
    return false;
  }
  pending_.append(buffer, static_cast<size_t>(got));
  transcript_.append(buffer, static_cast<size_t>(got));
  return true;
}

}  // namespace mirel::test
