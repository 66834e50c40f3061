#include "internal/common/fs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "internal/common/os_error.hpp"

namespace wardmere::fs {
namespace {

std::string randomPart() {
  static constexpr char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
  std::string part(10, '0');
  for (char& c : part) c = alphabet[pick(engine)];
  return part;
}

// Creates the temporary file exclusively, trying new names while they collide.
Result<int> createTemporary(const std::filesystem::path& folder, std::string_view pattern, std::string& path) {
  if (pattern.find('/') != std::string_view::npos) {
    return fail("createtemp " + std::string(pattern) + ": pattern contains path separator");
  }
  const std::size_t star = pattern.rfind('*');
  const std::string prefix(star == std::string_view::npos ? pattern : pattern.substr(0, star));
  const std::string suffix(star == std::string_view::npos ? std::string_view{} : pattern.substr(star + 1));
  for (int attempt = 0; attempt < 10000; ++attempt) {
    path = (folder / (prefix + randomPart() + suffix)).string();
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0) return descriptor;
    if (errno != EEXIST) return fail(osError("open", path, errno));
  }
  return fail(osError("createtemp", (folder / (prefix + "*" + suffix)).string(), EEXIST));
}

Status writeAll(int descriptor, const std::string& path, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(osError("write", path, errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::fsync(descriptor) != 0) return fail(osError("sync", path, errno));
  return {};
}

}  // namespace

Status writeFileAtomic(const std::filesystem::path& target, std::string_view bytes, std::string_view tempPattern) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string temporary;
  const Result<int> created = createTemporary(folder, tempPattern, temporary);
  if (!created) return fail(created.error());

  Status status = writeAll(*created, temporary, bytes);
  if (::close(*created) != 0 && status) status = fail(osError("close", temporary, errno));
  if (status && ::rename(temporary.c_str(), target.c_str()) != 0) {
    status = fail(osError("rename", temporary + " " + target.string(), errno));
  }
  if (!status) ::unlink(temporary.c_str());
  return status;
}

}  // namespace wardmere::fs
