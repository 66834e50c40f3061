// The real server program run as a child process for the tests.
#pragma once

#include <boost/json/value.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/process.hpp"

namespace wardmere::testing {

inline constexpr const char* ingestKey = "0123456789abcdef0123456789abcdef";

// A loopback address whose port was free a moment ago.
std::string freeAddress();

// The server binary in `folder` (its working directory), listening on fresh
// loopback ports, with `variables` on top of its database settings. Stopped
// with an interrupt when it goes away.
class ServerProcess {
 public:
  ServerProcess(const TempDir& folder, std::map<std::string, std::string> variables,
                std::vector<std::string> arguments = {});
  ~ServerProcess();

  // An API reply parsed; fails the test unless it is a 200 with JSON.
  boost::json::value get(std::string_view target, const std::string& cookie = {}) const;
  // Signs in (the account must exist) and returns the session cookie.
  std::string signIn(std::string_view username, std::string_view password) const;
  unsigned postSnapshot(std::string_view body) const;
  // Stops the server and returns its exit status.
  int stop();
  Process& process() { return *process_; }
  std::string out() const { return process_->out(); }
  const std::string& http() const { return http_; }
  const std::string& ingest() const { return ingest_; }

 private:
  std::string http_;
  std::string ingest_;
  std::unique_ptr<Process> process_;
};

}  // namespace wardmere::testing
