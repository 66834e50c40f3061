// Opening a file below a folder for serving: a regular file inside it, or an error that says why not.
#pragma once

#include <sys/stat.h>

#include <expected>
#include <string>
#include <string_view>

#include "internal/common/descriptor.hpp"

namespace wardmere::http {

enum class OpenError {
  missing,
  directory,
  unsafe,   // a name that must never be opened
  refused,  // not a regular file inside the folder: a FIFO, a device, a socket, a link out
  failed,
};

struct RegularFile {
  fs::Descriptor descriptor;
  struct stat status;
};

// How the name is resolved on POSIX systems. `kernel` asks the kernel to stay
// beneath the folder (openat2) and walks the name itself where the kernel
// cannot; `walk` always walks, one component at a time. Windows ignores it.
enum class Resolution { kernel, walk };

// Opens `name` (plain, relative, "/"-separated; "" names the folder) below
// `root` for reading. The folder itself is opened as configured, links
// included, at each call, so a folder swapped for another is seen. Below it:
// - a symbolic link is followed only while it stays inside the folder (an
//   absolute target, or ".." above the folder, is refused);
// - opening never waits (a FIFO answers at once) and what was opened must be
//   a regular file;
// - on Windows no reparse point (link, junction) is followed at all.
std::expected<RegularFile, OpenError> openBelow(const std::string& root, std::string_view name,
                                                Resolution resolution = Resolution::kernel);

}  // namespace wardmere::http
