// Temporary folders, small files and the paths of the project's programs, for tests on any system.
#include "tests/support/temp_files.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace wardmere::testing {

std::string programPath(const std::string& name) { return std::string(WARDMERE_BINARY_DIR) + "/" + name; }

TempDir::TempDir() {
  // A random name, made with an exclusive create, as mkdtemp does (which
  // Windows lacks).
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = base / fmt::format("wardmere-test-{:08x}", random());
    std::error_code problem;
    if (std::filesystem::create_directory(candidate, problem)) {
      path_ = candidate.generic_string();
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void writeTextFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string readTextFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace wardmere::testing
