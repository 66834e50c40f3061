// Fuzz target: request targets resolved to files never leave the root.
// Request targets as static files and tiles resolve them: the decoded,
// cleaned name must stay below the root, whatever the escapes. A file beside
// the root holds a secret that no name, nor a link below the root, may ever open.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "internal/http/files.hpp"
#include "internal/http/url.hpp"
#include "tests/fuzz/require.hpp"

using wardmere::fuzzing::require;

namespace {

constexpr std::string_view secret = "outside the root";

std::shared_ptr<const wardmere::http::FileSystem> makeRoot() {
  const auto folder = std::filesystem::temp_directory_path() / ("wardmere-path-fuzzer-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "root" / "tiles");
  std::ofstream(folder / "secret.txt") << secret;
  std::ofstream(folder / "root" / "tiles" / "0_0.png") << "tile";
  // Links out of the root, which must never be followed, beside one inside.
  std::error_code ignored;
  std::filesystem::create_symlink("../../secret.txt", folder / "root" / "tiles" / "out.png", ignored);
  std::filesystem::create_symlink("..", folder / "root" / "up", ignored);
  std::filesystem::create_symlink("tiles", folder / "root" / "inside", ignored);
  return wardmere::http::diskFileSystem((folder / "root").string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wardmere::http;
  static const auto root = makeRoot();
  const auto target = parseTarget(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!target) return 0;
  const std::string cleaned = cleanPath("/" + target->path);
  require(cleaned.starts_with('/'));
  require(cleaned == "/" || !cleaned.ends_with('/'));
  require(cleaned.find("//") == std::string::npos);
  require(cleaned.find("/../") == std::string::npos && !cleaned.ends_with("/.."));
  require(cleanPath(cleaned) == cleaned);
  if (auto file = root->open(std::string_view(cleaned).substr(1)); file) require(file->data() != secret);
  return 0;
}
