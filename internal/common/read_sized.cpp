// Reads a file whose size was just taken, noticing one that grew past a limit meanwhile.
#include "internal/common/read_sized.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "internal/common/os_error.hpp"

namespace wardmere::fs {

// Reads until a read leaves the buffer short, which is taken as the end of the file, and gives up
// with nothing when a completely filled buffer is already larger than `limit`.
Result<std::optional<std::string>> readSized(const std::string& path, std::uintmax_t size, std::size_t limit) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return fail(osError("open", path, errno));
  std::size_t capacity = static_cast<std::size_t>(size) + 1;
  std::string bytes;
  while (true) {
    const std::size_t filled = bytes.size();
    bytes.resize_and_overwrite(capacity, [&](char* data, std::size_t) {
      return filled + std::fread(data + filled, 1, capacity - filled, file.get());
    });
    if (std::ferror(file.get())) return fail(osError("read", path, errno));
    if (bytes.size() < capacity) return bytes;
    if (capacity > limit) return std::nullopt;
    // Growth stops one byte past the limit: with size 10 and limit 15 the buffer goes from 11 to
    // 16 bytes.
    capacity = static_cast<std::size_t>(std::min<std::uintmax_t>(std::uintmax_t{capacity} * 2, std::uintmax_t{limit} + 1));
  }
}

}  // namespace wardmere::fs
