// The file systems that static files and tiles are served from, and an opened file.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "internal/http/http_date.hpp"
#include "internal/http/open_below.hpp"

namespace wardmere::http {

// The same bytes compressed ahead of time; empty when not worth it.
struct Precompressed {
  std::string_view gzip;
  std::string_view brotli;
};

// One version of a file read whole: its bytes, its modification time where
// the file system has one, an entity tag (quoted) where it can tell versions
// apart, and the Last-Modified text of that time (empty without one), made
// once for every answer that sends this version.
struct FileVersion {
  FileVersion(std::string contents, std::optional<Seconds> modified, std::string etag);

  std::string contents;
  std::optional<Seconds> modified;
  std::string etag;
  std::string lastModified;
};

// A file as one answer sends it. The bytes are shared, never copied: with the
// cache that produced them or with the program image.
class OpenedFile {
 public:
  static OpenedFile owning(std::string contents, std::optional<Seconds> modified, std::string etag = {});
  static OpenedFile of(std::shared_ptr<const FileVersion> version);
  // Bytes that live as long as the program.
  static OpenedFile borrowing(std::string_view contents, std::string_view etag = {}, Precompressed compressed = {});

  std::string_view data() const { return data_; }
  // What keeps data() alive; null for bytes of the program image.
  std::shared_ptr<const std::string> owner() const;
  std::optional<Seconds> modified() const { return version_ ? version_->modified : std::nullopt; }
  std::string_view etag() const { return etag_; }
  std::string_view lastModified() const { return version_ ? std::string_view(version_->lastModified) : std::string_view(); }
  const Precompressed& compressed() const { return compressed_; }

 private:
  std::shared_ptr<const FileVersion> version_;  // null for bytes of the program image
  std::string_view data_;
  std::string_view etag_;
  Precompressed compressed_;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // `name` is relative, "/"-separated and cleaned; "" names the root.
  virtual std::expected<OpenedFile, OpenError> open(std::string_view name) const = 0;
  // The file when it can be had without touching the disk; nullopt otherwise
  // (then open() says what it is). Never blocks.
  virtual std::optional<OpenedFile> openIfCached(std::string_view) const { return std::nullopt; }
};

// A folder on disk, read at each request. Only plain relative names are
// opened: segments that are not "." or "..", without a backslash, a colon or a
// control character (on Windows they could name another folder, a drive or a
// stream); others are refused as unsafe. What is served is a regular file
// inside the folder, as openBelow finds it. Entity tags come from each file's
// size and modification time.
std::shared_ptr<const FileSystem> diskFileSystem(std::string root);

// A folder on disk whose files of at most 1 MiB are kept in memory, up to
// `cacheBytes` in all. Every open still looks the file up on disk, and a file
// whose size, modification time or identity changed is read again;
// openIfCached answers from memory for a file so checked within the last second.
std::shared_ptr<const FileSystem> cachedDiskFileSystem(std::string root, std::size_t cacheBytes);

struct EmbeddedFile {
  std::string_view name;
  std::string_view data;
  std::string_view etag = {};  // quoted, from the content's hash
  Precompressed compressed = {};
};
// Files built into the program, sorted by name; no modification times. Every
// open is answered from memory.
std::shared_ptr<const FileSystem> embeddedFileSystem(std::span<const EmbeddedFile> files);

}  // namespace wardmere::http
