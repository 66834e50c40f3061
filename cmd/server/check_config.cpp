// server -check-config: the configuration a start would load, shown before a restart.
#include "cmd/server/check_config.hpp"

#include <yaml-cpp/yaml.h>

#include <fmt/format.h>

#include "internal/config/config.hpp"
#include "internal/config/keys.hpp"

namespace wardmere::server {

namespace {

// A secret is never printed, only whether it is set and how long it is, which
// is what its checks look at.
std::string masked(const std::string& secret) {
  return secret.empty() ? std::string() : fmt::format("(set, {} bytes)", secret.size());
}

// Writes each key of the walk as it is in force.
class KeyWriter {
 public:
  explicit KeyWriter(YAML::Emitter& out) : out_(out) {}

  template <typename Body>
  void section(const char* name, Body&& body) {
    out_ << YAML::Key << name << YAML::Value << YAML::BeginMap;
    body();
    out_ << YAML::EndMap;
  }
  template <typename T>
  void key(const char* name, const T& value) {
    out_ << YAML::Key << name << YAML::Value << value;
  }
  template <typename T>
  void key(const char* name, const std::vector<T>& list) {
    out_ << YAML::Key << name << YAML::Value << YAML::Flow << list;
  }
  template <typename T>
  void key(const char* name, const std::optional<std::vector<T>>& list) {
    if (list) {
      key(name, *list);
    } else {
      out_ << YAML::Key << name << YAML::Value << YAML::Null;
    }
  }
  void secret(const char* name, const std::string& value) { key(name, masked(value)); }

 private:
  YAML::Emitter& out_;
};

std::string effective(const config::Config& c) {
  YAML::Emitter out;
  out << YAML::BeginMap;
  KeyWriter writer(out);
  config::forEachKey(c, writer);
  out << YAML::EndMap;
  return std::string(out.c_str()) + "\n";
}

}  // namespace

int checkConfig(const std::string& path, std::FILE* out) {
  auto config = config::Read(path);
  if (!config) {
    std::fputs(fmt::format("problem: {}\n", config.error().text()).c_str(), out);
    return 1;
  }
  const auto problems = config::Problems(*config);
  std::fputs(effective(*config).c_str(), out);
  for (const auto& problem : problems) std::fputs(fmt::format("problem: {}\n", problem).c_str(), out);
  if (problems.empty()) std::fputs("configuration ok\n", out);
  return problems.empty() ? 0 : 1;
}

}  // namespace wardmere::server
