// A program that a test runs and talks to: its standard output and error through one pipe, read
// line by line (or its standard error into a file of its own); optionally its standard input
// through another. The program is killed when the
// object goes, unless it ended before.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirel::test {

class ChildProcess {
 public:
  struct Options {
    std::string workingDirectory = {};  // empty: the test's own
    bool pipeInput = false;             // else standard input is /dev/null
    // Changes to the test's environment: a value sets the variable, nothing removes it.
    std::map<std::string, std::optional<std::string>> environment = {};
    // The file that takes standard error (replaced); empty: the output pipe takes it.
    std::string errorFile = {};
  };

  ChildProcess() = default;
  ~ChildProcess() { Kill(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // arguments[0] is the program's path.
  bool Start(const std::vector<std::string>& arguments) { return Start(arguments, Options{}); }
  bool Start(const std::vector<std::string>& arguments, const Options& options);

  // Writes text to the program's standard input; false when it is not piped or closed.
  bool WriteInput(const std::string& text);
  // Closes the program's standard input, so that it reads the end.
  void CloseInput();

  // The next line that starts with prefix; false when none came in time or the program ended.
  bool WaitForLine(const std::string& prefix, std::string& line, int timeoutMs = 10000);
  // Waits for the program to end by itself; its exit status, or -1 (killed by a signal, or
  // still running after the time).
  int Wait(int timeoutMs = 20000);
  bool Running();
  bool Signal(int signalNumber);
  void Kill();

  pid_t Pid() const { return pid_; }
  // Everything the program wrote, for failure messages.
  const std::string& Transcript() const { return transcript_; }

 private:
  bool ReadSome(int timeoutMs);
  void DrainOutput();

  pid_t pid_ = -1;
  int output_ = -1;
  int input_ = -1;
  std::string pending_;
  std::string transcript_;
};

}  // namespace mirel::test
