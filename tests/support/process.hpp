// Child processes for the tests, with a clean environment.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_files.hpp"

namespace wardmere::testing {


struct ProcessOptions {
  std::vector<std::string> arguments;
  // Variables set for the child on top of a clean environment (PATH and HOME
  // are kept; every PZ_* variable of the parent is dropped).
  std::map<std::string, std::string> environment;
  std::string workingDirectory;  // empty: the parent's
};

// A child process with its standard output and error collected in the
// background.
class Process {
 public:
  Process(const std::string& program, const ProcessOptions& options);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The exit status, or nullopt when it has not ended within `timeout`. A
  // child killed by a signal reports 128 + the signal number.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  void signal(int number);
  int pid() const { return pid_; }

  std::string out() const;
  std::string err() const;
  // Waits until standard output contains `text`; false on time-out or exit.
  bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);

 private:
  void collect(int fd, std::string& into);
  void reap(int rawStatus);

  int pid_ = -1;
  std::optional<int> status_;
  mutable std::mutex mutex_;
  std::string out_;
  std::string err_;
  std::thread outReader_;
  std::thread errReader_;
};

struct ProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program to its end (killed after `timeout`).
ProcessResult runProcess(const std::string& program, const ProcessOptions& options,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace wardmere::testing
