// Opening files below a folder on POSIX systems, never following a link out of it.
// Opening files below a folder on POSIX systems: openat2 confined beneath the
// folder where the kernel has it, else a walk of one component at a time that
// never lets the kernel follow a link or climb above the folder.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <optional>
#include <vector>

#include "internal/http/open_below.hpp"

#ifdef SYS_openat2
#include <linux/openat2.h>
#endif

namespace wardmere::http {
namespace {

// Non-blocking, so that a FIFO or a device answers at once instead of waiting
// for a writer or a carrier: nothing could ever stop that wait.
constexpr int fileFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
// The kernel's own limit of links in one lookup.
constexpr int maximumLinks = 40;

OpenError errorOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: return OpenError::missing;
    case ELOOP:
    case EXDEV:
    case ENXIO:   // a socket
    case ENODEV:  // a device without a driver
    case EAGAIN:  // a device that would wait
      return OpenError::refused;
    default: return OpenError::failed;
  }
}

std::deque<std::string> components(std::string_view path) {
  std::deque<std::string> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// The target of the link `name` in `folder`; nullopt when it is no link.
std::optional<std::string> linkTarget(int folder, const std::string& name) {
  char target[PATH_MAX];
  const ssize_t length = ::readlinkat(folder, name.c_str(), target, sizeof target);
  if (length < 0) return std::nullopt;
  // A target that fills the buffer may have been cut; it leads nowhere.
  if (static_cast<std::size_t>(length) == sizeof target) return std::string("/");
  return std::string(target, static_cast<std::size_t>(length));
}

std::expected<fs::Descriptor, OpenError> walk(fs::Descriptor root, std::string_view name) {
  // The folders entered so far, the root first: ".." leaves the last one, and
  // can never leave the root.
  std::vector<fs::Descriptor> folders;
  folders.push_back(std::move(root));
  std::deque<std::string> left = components(name);
  int links = 0;
  while (!left.empty()) {
    const std::string part = std::move(left.front());
    left.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      if (folders.size() == 1) return std::unexpected(OpenError::refused);
      folders.pop_back();
      continue;
    }
    const int folder = folders.back().get();
    const bool last = left.empty();
    fs::Descriptor next(::openat(folder, part.c_str(), fileFlags | O_NOFOLLOW | (last ? 0 : O_DIRECTORY)));
    if (next) {
      if (last) return next;
      folders.push_back(std::move(next));
      continue;
    }
    // A link answers ELOOP, or ENOTDIR where a folder was asked for.
    const int error = errno;
    if (error != ELOOP && error != ENOTDIR) return std::unexpected(errorOf(error));
    auto target = linkTarget(folder, part);
    if (!target) return std::unexpected(errorOf(error));
    if (++links > maximumLinks || target->empty() || target->front() == '/') {
      return std::unexpected(OpenError::refused);
    }
    std::deque<std::string> parts = components(*target);
    left.insert(left.begin(), parts.begin(), parts.end());
  }
  return std::move(folders.back());  // the name ended on a folder
}

#ifdef SYS_openat2
std::atomic<bool> kernelLacksOpenat2{false};

// nullopt when the kernel cannot do it; the walk does the same then.
std::optional<std::expected<fs::Descriptor, OpenError>> openBeneath(int folder, const std::string& name) {
  if (kernelLacksOpenat2.load(std::memory_order_relaxed)) return std::nullopt;
  open_how how{};
  how.flags = fileFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  // A rename elsewhere during the lookup answers EAGAIN; the walk does not mind renames.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const long fd = ::syscall(SYS_openat2, folder, name.c_str(), &how, sizeof how);
    if (fd >= 0) return fs::Descriptor(static_cast<int>(fd));
    const int error = errno;
    if (error == EAGAIN || error == EINTR) continue;
    if (error == ENOSYS) kernelLacksOpenat2.store(true, std::memory_order_relaxed);
    // Container filters may refuse the call itself.
    if (error == ENOSYS || error == EPERM) return std::nullopt;
    return std::unexpected(errorOf(error));
  }
  return std::nullopt;
}
#else
std::optional<std::expected<fs::Descriptor, OpenError>> openBeneath(int, const std::string&) { return std::nullopt; }
#endif

std::expected<fs::Descriptor, OpenError> resolve(fs::Descriptor folder, std::string_view name, Resolution resolution) {
  if (name.empty()) return folder;
  if (resolution == Resolution::kernel) {
    if (auto beneath = openBeneath(folder.get(), std::string(name))) return std::move(*beneath);
  }
  return walk(std::move(folder), name);
}

}  // namespace

std::expected<RegularFile, OpenError> openBelow(const std::string& root, std::string_view name, Resolution resolution) {
  fs::Descriptor folder(::open(root.c_str(), fileFlags | O_DIRECTORY));
  if (!folder) return std::unexpected(errorOf(errno));
  auto opened = resolve(std::move(folder), name, resolution);
  if (!opened) return std::unexpected(opened.error());
  RegularFile file{std::move(*opened), {}};
  if (::fstat(file.descriptor.get(), &file.status) != 0) return std::unexpected(OpenError::failed);
  if (S_ISDIR(file.status.st_mode)) return std::unexpected(OpenError::directory);
  if (!S_ISREG(file.status.st_mode)) return std::unexpected(OpenError::refused);
  return file;
}

}  // namespace wardmere::http
