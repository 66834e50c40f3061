/*
 * Opens files by relative name from one of two sources, a folder on disk or a sorted table in
 * memory, behind one interface. A disk file is read whole into a string that the result owns,
 * while a table entry is handed out as a view without copying. Both sources report failure as an
 * OpenError, so a caller can tell a folder from a name that does not exist.
 */
#include "internal/api/http/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace wardmere::api::http {

OpenedFile OpenedFile::owning(std::string contents, std::optional<Seconds> modified) {
  OpenedFile file;
  file.owned_ = std::move(contents);
  file.modified_ = modified;
  return file;
}

// The result only points at the bytes, so they must outlive it. An empty file still sets the
// optional, which is what makes data() choose the view over the owned string.
OpenedFile OpenedFile::borrowing(std::string_view contents) {
  OpenedFile file;
  file.borrowed_ = contents;
  return file;
}

namespace {

// The length is given because a view built from the bare literal would end at its NUL and leave
// that character out of the search.
bool unsafeName(std::string_view name) { return name.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos; }

class DiskFileSystem final : public FileSystem {
 public:
  explicit DiskFileSystem(std::string root) : root_(std::move(root)) {}

  std::expected<OpenedFile, OpenError> open(std::string_view name) const override {
    if (unsafeName(name)) return std::unexpected(OpenError::unsafe);
    std::string path = root_;
    if (!name.empty()) {
      path.push_back('/');
      path.append(name);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // ENOTDIR means that a parent in the path is a plain file, as in "a.txt/b", so the name counts
    // as missing too.
    if (fd < 0) return std::unexpected(errno == ENOENT || errno == ENOTDIR ? OpenError::missing : OpenError::failed);
    // Closes the descriptor on each of the returns below.
    struct Closer {
      int fd;
      ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (fstat(fd, &info) != 0) return std::unexpected(OpenError::failed);
    if (S_ISDIR(info.st_mode)) return std::unexpected(OpenError::directory);
    if (!S_ISREG(info.st_mode)) return std::unexpected(OpenError::failed);
    std::string contents(static_cast<std::size_t>(info.st_size), '\0');
    // One read may deliver fewer bytes than asked for, so the loop goes on from `done` until the
    // size given by fstat is reached.
    std::size_t done = 0;
    while (done < contents.size()) {
      const ssize_t got = ::read(fd, contents.data() + done, contents.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return std::unexpected(OpenError::failed);
      if (got == 0) break;  // shrank while reading
      done += static_cast<std::size_t>(got);
    }
    // Cuts off the unread tail: with 100 bytes expected and 60 read, 60 remain.
    contents.resize(done);
    return OpenedFile::owning(std::move(contents), Seconds(std::chrono::seconds(info.st_mtim.tv_sec)));
  }

 private:
  std::string root_;
};

class EmbeddedFileSystem final : public FileSystem {
 public:
  explicit EmbeddedFileSystem(std::span<const EmbeddedFile> files) : files_(files) {}

  std::expected<OpenedFile, OpenError> open(std::string_view name) const override {
    const auto found = std::lower_bound(files_.begin(), files_.end(), name,
                                        [](const EmbeddedFile& file, std::string_view key) { return file.name < key; });
    if (found != files_.end() && found->name == name) return OpenedFile::borrowing(found->data);
    // A name is a folder when some file lies below it.
    const std::string prefix = name.empty() ? std::string() : std::string(name) + "/";
    // The first name not before "assets/" is "assets/app.js" if that file exists, which proves the
    // folder. The root's empty prefix matches whatever comes first, so only an empty table reports
    // the root as missing.
    const auto below = std::lower_bound(files_.begin(), files_.end(), std::string_view(prefix),
                                        [](const EmbeddedFile& file, std::string_view key) { return file.name < key; });
    if (below != files_.end() && below->name.starts_with(prefix)) return std::unexpected(OpenError::directory);
    return std::unexpected(OpenError::missing);
  }

 private:
  // Not owned: the table must outlive the file system, and the binary searches need it sorted by
  // name.
  std::span<const EmbeddedFile> files_;
};

}  // namespace

std::shared_ptr<const FileSystem> diskFileSystem(std::string root) {
  return std::make_shared<DiskFileSystem>(std::move(root));
}

std::shared_ptr<const FileSystem> embeddedFileSystem(std::span<const EmbeddedFile> files) {
  return std::make_shared<EmbeddedFileSystem>(files);
}

}  // namespace wardmere::api::http
