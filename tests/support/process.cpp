// Child processes for the tests, with a clean environment.
#include "tests/support/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace wardmere::testing {


namespace {

// Inherited entries come first, then the caller's. With HOME=/a and PZ_X=1 in the parent and
// HOME=/b in extra, the child gets HOME=/b once and no PZ_X.
std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.starts_with("PZ_")) continue;
    const auto name = text.substr(0, text.find('='));
    if (!extra.contains(std::string(name))) result.emplace_back(text);
  }
  for (const auto& [name, value] : extra) result.push_back(name + "=" + value);
  return result;
}

// The result points into the strings themselves, so texts must outlive it and stay unchanged. The
// null at the end marks where the list stops for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

Process::Process(const std::string& program, const ProcessOptions& options) {
  int outPipe[2];
  int errPipe[2];
  // Close-on-exec keeps these descriptors out of other children, whose copies of a write end would
  // hold back the end of file. The dup2 copies made below do not carry the flag.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  if (!options.workingDirectory.empty()) {
    // Runs before the program is executed, so a relative program path is looked up from this
    // folder.
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  }

  std::vector<std::string> argv{program};
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  auto envp = childEnvironment(options.environment);
  auto argvPointers = pointers(argv);
  auto envPointers = pointers(envp);
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write ends, or the readers would never see the end of the output.
  close(outPipe[1]);
  close(errPipe[1]);
  // posix_spawn returns the error number instead of setting errno. No reader runs yet, so the read
  // ends are closed here.
  if (spawned != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
  }
  // Reading in the background keeps the child from stalling on a full pipe; each reader owns its
  // descriptor and closes it.
  outReader_ = std::thread([this, fd = outPipe[0]] { collect(fd, out_); });
  errReader_ = std::thread([this, fd = errPipe[0]] { collect(fd, err_); });
}

Process::~Process() {
  if (!status_) {
    ::kill(pid_, SIGKILL);
    wait(std::chrono::seconds(10));
  }
  if (outReader_.joinable()) outReader_.join();
  if (errReader_.joinable()) errReader_.join();
}

void Process::collect(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    // Locked only for the append, not for the blocking read, so out() and err() can be called
    // while the child is silent.
    std::lock_guard lock(mutex_);
    into.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
}

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
  // A reaped child cannot be waited for again, so later calls answer from the stored status.
  if (status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      reap(raw);
      return status_;
    }
    // Checked after the poll, so a zero timeout still notices a child that has already ended.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void Process::signal(int number) {
  // Once the child is reaped, the system may give its pid to another process.
  if (!status_) ::kill(pid_, number);
}

void Process::reap(int rawStatus) {
  // Exit code 3 gives 3; death by SIGKILL, signal 9, gives 137.
  status_ = WIFEXITED(rawStatus) ? WEXITSTATUS(rawStatus) : 128 + WTERMSIG(rawStatus);
  // The pipes close when the child ends, so the readers finish with all output.
  if (outReader_.joinable()) outReader_.join();
  if (errReader_.joinable()) errReader_.join();
}

std::string Process::out() const {
  std::lock_guard lock(mutex_);
  return out_;
}

std::string Process::err() const {
  std::lock_guard lock(mutex_);
  return err_;
}

bool Process::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (out().find(text) != std::string::npos) return true;
    // A stored status means reap has joined the readers, so no more text can come.
    if (status_) return false;
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      reap(raw);
      // Looks again because the last text may have arrived after the check above; reap has
      // collected all of it by now.
      return out().find(text) != std::string::npos;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

ProcessResult runProcess(const std::string& program, const ProcessOptions& options,
                         std::chrono::milliseconds timeout) {
  Process process(program, options);
  ProcessResult result;
  const auto status = process.wait(timeout);
  // On a time-out the status is -1, which no ended child reports, and the output is what came so
  // far; the destructor then kills the child.
  result.status = status.value_or(-1);
  result.out = process.out();
  result.err = process.err();
  return result;
}

}  // namespace wardmere::testing
