// Writing files in place by rename, owner-only.
#include "internal/common/fs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include "internal/common/open_flags.hpp"
#include "internal/common/os_error.hpp"

namespace wardmere::fs {
namespace {

std::string randomPart() {
  static constexpr char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  // The bounds are inclusive: the array holds 36 characters and a terminating NUL, so sizeof is 37
  // and the highest index is 35.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
  std::string part(10, '0');
  for (char& c : part) c = alphabet[pick(engine)];
  return part;
}

// Creates an owner-only file that must not exist yet. Windows takes the wide
// name, which holds every character of the path.
int createNew(const std::filesystem::path& path) {
  constexpr int flags = O_RDWR | O_CREAT | O_EXCL | openFlags;
#ifdef _WIN32
  return ::_wopen(path.c_str(), flags, 0600);  // Windows keeps only the write bit
#else
  return ::open(path.c_str(), flags, 0600);
#endif
}

int syncToDisk(int descriptor) {
#ifdef _WIN32
  return ::_commit(descriptor);
#else
  return ::fsync(descriptor);
#endif
}

// Creates the temporary file exclusively, trying new names while they collide.
Result<int> createTemporary(const std::filesystem::path& folder, std::string_view pattern,
                            std::filesystem::path& path) {
  if (pattern.find('/') != std::string_view::npos) {
    return fail("createtemp " + std::string(pattern) + ": pattern contains path separator");
  }
  const std::size_t star = pattern.rfind('*');
  const std::string prefix(star == std::string_view::npos ? pattern : pattern.substr(0, star));
  const std::string suffix(star == std::string_view::npos ? std::string_view{} : pattern.substr(star + 1));
  for (int attempt = 0; attempt < 10000; ++attempt) {
    path = folder / (prefix + randomPart() + suffix);
    const int descriptor = createNew(path);
    if (descriptor >= 0) return descriptor;
    if (errno != EEXIST) return fail(osError("open", path.generic_string(), errno));
  }
  return fail(osError("createtemp", (folder / (prefix + "*" + suffix)).generic_string(), EEXIST));
}

Status writeAll(int descriptor, const std::string& path, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than offered, so the loop drops what was taken and offers the
    // rest.
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(osError("write", path, errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (syncToDisk(descriptor) != 0) return fail(osError("sync", path, errno));
  return {};
}

}  // namespace

Status writeFileAtomic(const std::filesystem::path& target, std::string_view bytes, std::string_view tempPattern) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::filesystem::path temporary;
  const Result<int> created = createTemporary(folder, tempPattern, temporary);
  if (!created) return fail(created.error());

  // In texts, the separator the target was given with (Windows joins with \).
  const std::string name = temporary.generic_string();
  Status status = writeAll(*created, name, bytes);
  if (::close(*created) != 0 && status) status = fail(osError("close", name, errno));
  // Replaces an existing target on Windows too; the error is an errno value.
  std::error_code error;
  if (status) std::filesystem::rename(temporary, target, error);
  if (error) status = fail(osError("rename", name + " " + target.string(), error.value()));
  if (!status) std::filesystem::remove(temporary, error);
  return status;
}

}  // namespace wardmere::fs
