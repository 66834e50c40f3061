// File systems to serve from: a folder on disk, a cached one, and the embedded build.
#include "internal/http/files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "internal/common/timefmt.hpp"

namespace wardmere::http {

// Serves files by name from three sources behind one interface: a folder read at each open, the
// same folder with a memory cache in front, and a sorted table in the program image. The disk
// sources check the name, open it below the root, read it whole and wrap the bytes in an
// immutable, shared FileVersion. An OpenedFile holds views into that version together with a share
// of it, so an answer still being sent survives the entry's eviction from the cache. The cache
// guards its map, order and byte count with one mutex, and does its disk work outside it.
FileVersion::FileVersion(std::string contents, std::optional<Seconds> modified, std::string etag)
    : contents(std::move(contents)), modified(modified), etag(std::move(etag)) {
  // The epoch and before stand for a time the file system did not keep.
  if (modified && modified->time_since_epoch().count() > 0) lastModified = timefmt::formatHttpDate(*modified);
}

OpenedFile OpenedFile::owning(std::string contents, std::optional<Seconds> modified, std::string etag) {
  return of(std::make_shared<const FileVersion>(std::move(contents), modified, std::move(etag)));
}

// The views point into the heap object that the shared pointer holds, so they stay valid when the
// OpenedFile is copied or moved. They must be taken before version is moved from, as it is null
// afterwards.
OpenedFile OpenedFile::of(std::shared_ptr<const FileVersion> version) {
  OpenedFile file;
  file.data_ = version->contents;
  file.etag_ = version->etag;
  file.version_ = std::move(version);
  return file;
}

OpenedFile OpenedFile::borrowing(std::string_view contents, std::string_view etag, Precompressed compressed) {
  OpenedFile file;
  file.data_ = contents;
  file.etag_ = etag;
  file.compressed_ = compressed;
  return file;
}

// Shares the reference count of the whole FileVersion while pointing at its contents member, so
// holding the string keeps the version alive without a copy.
std::shared_ptr<const std::string> OpenedFile::owner() const {
  if (!version_) return nullptr;
  return std::shared_ptr<const std::string>(version_, &version_->contents);
}

namespace {

// One entry per segment: no empty, "." or ".." segment, and no backslash,
// colon or control character anywhere. "" is the root.
bool plainName(std::string_view name) {
  if (name.empty()) return true;
  for (const unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == '\\' || c == ':') return false;
  }
  // Takes one segment a round. "a/b" yields "a", then "b", and passes; "/a" starts with an empty
  // segment and "a/" ends with one, so both are refused.
  while (true) {
    const auto slash = name.find('/');
    const std::string_view segment = name.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    name.remove_prefix(slash + 1);
  }
}

// The fraction of a second is dropped here; entityTag keeps it where the platform has it.
Seconds modifiedTime(const struct stat& info) { return Seconds(std::chrono::seconds(info.st_mtime)); }

// Size and modification time to the nanosecond where the system keeps it.
std::string entityTag(const struct stat& info) {
#ifdef _WIN32
  const unsigned long long nanoseconds = 0;
#else
  const unsigned long long nanoseconds = static_cast<unsigned long long>(info.st_mtim.tv_nsec);
#endif
  // Joins seconds and nanoseconds into one number, unsigned so that a time before the epoch wraps
  // instead of overflowing. A file of 1024 bytes changed exactly one second after the epoch gets
  // the tag "400-3b9aca00", quotes included.
  const unsigned long long modified = static_cast<unsigned long long>(info.st_mtime) * 1000000000ull + nanoseconds;
  // Two numbers of at most 16 hex digits, a dash, two quotes and the terminator take 36
  // characters, so the text is not cut short.
  char text[48];
  const int length = std::snprintf(text, sizeof text, "\"%llx-%llx\"", static_cast<unsigned long long>(info.st_size),
                                   modified);
  return std::string(text, static_cast<std::size_t>(length));
}

// A regular file's bytes as they are now; it may have grown or shrunk since
// its status was taken.
std::expected<std::string, OpenError> readWhole(const RegularFile& file) {
  // The size in the status sets the limit: an empty file skips the loop, and bytes appended since
  // then are left out.
  std::string contents(static_cast<std::size_t>(file.status.st_size), '\0');
  std::size_t done = 0;
  while (done < contents.size()) {
    // At most 1 GiB a call: Windows counts in an unsigned int.
    const auto want = static_cast<unsigned>(std::min<std::size_t>(contents.size() - done, 1u << 30));
    const auto got = ::read(file.descriptor.get(), contents.data() + done, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(OpenError::failed);
    if (got == 0) break;  // shrank while reading
    done += static_cast<std::size_t>(got);
  }
  // Cuts off the zero bytes that were never filled when the file turned out shorter than its
  // status said.
  contents.resize(done);
  return contents;
}

class DiskFileSystem : public FileSystem {
 public:
  explicit DiskFileSystem(std::string root) : root_(std::move(root)) {}

  std::expected<OpenedFile, OpenError> open(std::string_view name) const override {
    if (!plainName(name)) return std::unexpected(OpenError::unsafe);
    auto file = openBelow(root_, name);
    if (!file) return std::unexpected(file.error());
    auto contents = readWhole(*file);
    if (!contents) return std::unexpected(contents.error());
    // Time and tag come from the status taken at opening, not from a second look after the read.
    return OpenedFile::owning(std::move(*contents), modifiedTime(file->status), entityTag(file->status));
  }

 protected:
  std::string root_;
};

// Adds a memory cache keyed by name. open() still opens the file on disk each time, but reads its
// bytes only when the version differs from the one held; openIfCached() skips the disk for entries
// checked recently. The methods are const, hence the mutable cache members.
class CachedDiskFileSystem final : public DiskFileSystem {
 public:
  CachedDiskFileSystem(std::string root, std::size_t cacheBytes)
      : DiskFileSystem(std::move(root)), cacheBytes_(cacheBytes) {}

  std::expected<OpenedFile, OpenError> open(std::string_view name) const override {
    if (!plainName(name)) return std::unexpected(OpenError::unsafe);
    auto opened = openBelow(root_, name);
    if (!opened) return std::unexpected(opened.error());
    // Taken before the bytes are read, so that an entry filled while the file was being changed
    // carries the older version and fails the comparison once the file's status has moved on.
    const Version version = versionOf(opened->status);
    {
      // The lock covers only the lookup; the read below runs without it. Two threads may therefore
      // read the same new file at once, and the later remember() replaces the earlier entry.
      std::lock_guard lock(mutex_);
      if (const auto found = entries_.find(name); found != entries_.end() && found->second.version == version) {
        // Only a check against the disk renews this time.
        found->second.checked = std::chrono::steady_clock::now();
        return OpenedFile::of(found->second.file);
      }
    }
    auto contents = readWhole(*opened);
    if (!contents) return std::unexpected(contents.error());
    auto file = std::make_shared<const FileVersion>(std::move(*contents), modifiedTime(opened->status),
                                                    entityTag(opened->status));
    remember(name, Entry{version, file, std::chrono::steady_clock::now()});
    return OpenedFile::of(std::move(file));
  }

  std::optional<OpenedFile> openIfCached(std::string_view name) const override {
    if (!plainName(name)) return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(name);
    // A hit here does not renew the time, so even a file in constant demand goes back through
    // open() once its last check is more than a second old.
    if (found == entries_.end() || std::chrono::steady_clock::now() - found->second.checked > recheckAfter) {
      return std::nullopt;
    }
    return OpenedFile::of(found->second.file);
  }

 private:
  static constexpr std::size_t largestCachedFile = 1 << 20;
  // How long a file checked on disk is served from memory without a look.
  static constexpr std::chrono::seconds recheckAfter{1};

  // Tells one state of a file from another. The inode catches a file replaced by a rename, and the
  // status change time catches an edit whose modification time was set back.
  struct Version {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;
    bool operator==(const Version& other) const {
      return device == other.device && inode == other.inode && size == other.size &&
             modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
             changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
  };
  struct Entry {
    Version version;
    std::shared_ptr<const FileVersion> file;
    std::chrono::steady_clock::time_point checked;
  };
  // Looked up by the name asked for, without making a string of it.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };

  // Windows keeps whole seconds only.
  static Version versionOf(const struct stat& info) {
#ifdef _WIN32
    return {info.st_dev, info.st_ino, info.st_size, {info.st_mtime, 0}, {info.st_ctime, 0}};
#else
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
#endif
  }

  // Keeps the file, dropping the oldest entries beyond the budget.
  void remember(std::string_view name, Entry entry) const {
    // Only the contents count towards the budget, not names, tags or the map's own memory.
    const std::size_t size = entry.file->contents.size();
    if (size > largestCachedFile || size > cacheBytes_) return;
    std::lock_guard lock(mutex_);
    // The replaced entry's bytes leave the total first; otherwise held_ would count the same name
    // twice and push out other files too early.
    if (const auto old = entries_.find(name); old != entries_.end()) {
      held_ -= old->second.file->contents.size();
      entries_.erase(old);
    }
    held_ += size;
    entries_.emplace(std::string(name), std::move(entry));
    order_.emplace_back(name);
    while (held_ > cacheBytes_ && !order_.empty()) {
      if (const auto oldest = entries_.find(order_.front()); oldest != entries_.end()) {
        held_ -= oldest->second.file->contents.size();
        entries_.erase(oldest);
      }
      order_.pop_front();
    }
    // Paths replaced in place leave stale names in the order; keep it bounded.
    if (order_.size() > 2 * entries_.size() + 64) {
      std::deque<std::string> live;
      for (auto& queued : order_) {
        if (entries_.contains(queued)) live.push_back(std::move(queued));
      }
      order_ = std::move(live);
    }
  }

  const std::size_t cacheBytes_;
  mutable std::mutex mutex_;
  mutable std::unordered_map<std::string, Entry, NameHash, std::equal_to<>> entries_;
  mutable std::deque<std::string> order_;
  mutable std::size_t held_ = 0;
};

class EmbeddedFileSystem final : public FileSystem {
 public:
  explicit EmbeddedFileSystem(std::span<const EmbeddedFile> files) : files_(files) {}

  // A folder or a missing name gives nullopt as well, and the caller then learns which it is from
  // open().
  std::optional<OpenedFile> openIfCached(std::string_view name) const override {
    auto file = open(name);
    if (!file) return std::nullopt;
    return std::move(*file);
  }

  std::expected<OpenedFile, OpenError> open(std::string_view name) const override {
    // The binary search relies on the table being sorted by name in plain byte order. The name is
    // only compared with the table and never reaches the disk, so plainName is not needed.
    const auto found = std::lower_bound(files_.begin(), files_.end(), name,
                                        [](const EmbeddedFile& file, std::string_view key) { return file.name < key; });
    if (found != files_.end() && found->name == name) return OpenedFile::borrowing(found->data, found->etag, found->compressed);
    // A name is a folder when some file lies below it.
    const std::string prefix = name.empty() ? std::string() : std::string(name) + "/";
    // A second search is needed because other names can sort between a folder and its contents:
    // "css-old" comes before "css/a.css", as '-' is less than '/'. Looking for "css/" lands
    // directly on "css/a.css". For the root the prefix is empty, so any table with at least one
    // file reports a folder.
    const auto below = std::lower_bound(files_.begin(), files_.end(), std::string_view(prefix),
                                        [](const EmbeddedFile& file, std::string_view key) { return file.name < key; });
    if (below != files_.end() && below->name.starts_with(prefix)) return std::unexpected(OpenError::directory);
    return std::unexpected(OpenError::missing);
  }

 private:
  std::span<const EmbeddedFile> files_;
};

}  // namespace

std::shared_ptr<const FileSystem> diskFileSystem(std::string root) {
  return std::make_shared<DiskFileSystem>(std::move(root));
}

std::shared_ptr<const FileSystem> cachedDiskFileSystem(std::string root, std::size_t cacheBytes) {
  return std::make_shared<CachedDiskFileSystem>(std::move(root), cacheBytes);
}

// Only the span is kept, so the table must outlive the file system, and the bytes it points to
// must outlive every OpenedFile made from it.
std::shared_ptr<const FileSystem> embeddedFileSystem(std::span<const EmbeddedFile> files) {
  return std::make_shared<EmbeddedFileSystem>(files);
}

}  // namespace wardmere::http
