// The Windows service's log file, logs/service.log beside the program, rotated by size.
#include "internal/platform/service_log.hpp"

#include <cerrno>
#include <string>

#include "internal/common/os_error.hpp"

namespace wardmere::platform {
namespace {

namespace fs = std::filesystem;

// Opens `file` for appending, owner read and write when it is new.
std::FILE* openAppending(const fs::path& file) {
  std::error_code problem;
  const bool existed = fs::exists(file, problem);
  std::FILE* stream = std::fopen(file.string().c_str(), "ab");
  if (stream != nullptr && !existed) fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, problem);
  return stream;
}

fs::path numbered(const fs::path& file, int number) { return fs::path(file.string() + "." + std::to_string(number)); }

}  // namespace

Result<std::unique_ptr<ServiceLog>> ServiceLog::Open(const fs::path& programDirectory, std::uintmax_t limitBytes,
                                                     int kept) {
  const fs::path folder = programDirectory / "logs";
  std::error_code problem;
  if (fs::create_directory(folder, problem)) {
    fs::permissions(folder, fs::perms::owner_all, problem);
  }
  if (problem) return fail(Error("mkdir " + folder.string() + ": " + problem.message()));

  const fs::path file = folder / "service.log";
  std::FILE* stream = openAppending(file);
  if (stream == nullptr) return fail(osError("open", file.string(), errno));
  const std::uintmax_t size = fs::file_size(file, problem);
  return std::unique_ptr<ServiceLog>(new ServiceLog(file, stream, problem ? 0 : size, limitBytes, kept));
}

ServiceLog::~ServiceLog() {
  if (stream_ != nullptr) std::fclose(stream_);
}

void ServiceLog::write(std::string_view line) {
  if (size_ > 0 && size_ + line.size() > limitBytes_) rotate();
  if (stream_ == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fflush(stream_);
  size_ += line.size();
}

// Windows renames no open file: the log is closed for the moves and opened
// anew after them. After a failed move the same file goes on, and the move is
// tried again once another limit's worth of lines was written.
void ServiceLog::rotate() {
  std::fclose(stream_);
  std::error_code problem;
  fs::remove(numbered(file_, kept_), problem);
  for (int number = kept_ - 1; number >= 1; --number) {
    const fs::path older = numbered(file_, number);
    if (fs::exists(older, problem)) fs::rename(older, numbered(file_, number + 1), problem);
  }
  fs::rename(file_, numbered(file_, 1), problem);
  stream_ = openAppending(file_);
  size_ = 0;
}

}  // namespace wardmere::platform
