// Reads a whole file, up to a limit, in one open.
#include "internal/common/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "internal/common/descriptor.hpp"
#include "internal/common/open_flags.hpp"
#include "internal/common/os_error.hpp"

namespace wardmere::fs {

Result<std::string> readFile(const std::string& path, std::size_t limit) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer, and nothing could
  // stop that wait; a FIFO, a device or a directory is refused instead.
  const Descriptor file(::open(path.c_str(), O_RDONLY | fs::openFlags | fs::openWithoutWaiting));
  if (file.get() < 0) return fail(osError("open", path, errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return fail(osError("stat", path, errno));
  if (!S_ISREG(status.st_mode)) return fail("open " + path + ": not a regular file");

  std::string bytes;
  // The size is only a hint: the file may grow or shrink while it is read.
  if (status.st_size > 0) {
    bytes.reserve(std::min(static_cast<std::size_t>(status.st_size) + 1, limit));
  }
  constexpr std::size_t chunk = 1 << 16;
  while (bytes.size() < limit) {
    const std::size_t before = bytes.size();
    // Fill what is reserved before growing, so a file of the size announced
    // is read without moving the bytes.
    const std::size_t room = bytes.capacity() > before ? bytes.capacity() - before : chunk;
    const std::size_t want = std::min(room, limit - before);
    bytes.resize(before + want);
    const ssize_t got = ::read(file.get(), bytes.data() + before, want);
    if (got < 0) {
      if (errno == EINTR) {
        bytes.resize(before);
        continue;
      }
      return fail(osError("read", path, errno));
    }
    bytes.resize(before + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  return bytes;
}

}  // namespace wardmere::fs
