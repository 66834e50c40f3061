// Keeps the log lines written during a test.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/common/log.hpp"

namespace wardmere::testing {

// Installs a logger that keeps the lines written while the object lives, then
// puts the standard-output logger back.
class LogCapture {
 public:
  // `keep` picks the lines worth keeping; every line when empty.
  explicit LogCapture(std::function<bool(std::string_view)> keep = {}) {
    log::setDefault(std::make_shared<log::Logger>([this, keep = std::move(keep)](std::string_view line) {
      if (keep && !keep(line)) return;
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    }));
  }
  ~LogCapture() { log::setDefault(std::make_shared<log::Logger>(log::streamSink(stdout))); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The lines kept so far, which are then forgotten.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
  }
  // The lines that contain `text`.
  std::vector<std::string> with(std::string_view text) {
    std::vector<std::string> found;
    for (auto& line : lines()) {
      if (line.find(text) != std::string::npos) found.push_back(std::move(line));
    }
    return found;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace wardmere::testing
