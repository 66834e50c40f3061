#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "internal/http/http_date.hpp"

namespace wardmere::http {

// A file read whole, with its modification time where the file system has
// one. The bytes are shared, never copied: with the cache that produced them or
// with the program image.
class OpenedFile {
 public:
  static OpenedFile owning(std::string contents, std::optional<Seconds> modified);
  static OpenedFile shared(std::shared_ptr<const std::string> contents, std::optional<Seconds> modified);
  // Bytes that live as long as the program.
  static OpenedFile borrowing(std::string_view contents);

  std::string_view data() const { return data_; }
  // What keeps data() alive; null for bytes of the program image.
  const std::shared_ptr<const std::string>& owner() const { return owner_; }
  std::optional<Seconds> modified() const { return modified_; }

 private:
  std::shared_ptr<const std::string> owner_;
  std::string_view data_;
  std::optional<Seconds> modified_;
};

enum class OpenError {
  missing,
  directory,
  unsafe,  // a name that must never be opened
  failed,
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // `name` is relative, "/"-separated and cleaned; "" names the root.
  virtual std::expected<OpenedFile, OpenError> open(std::string_view name) const = 0;
};

// A folder on disk, read at each request. Names holding a backslash, a colon
// or NUL are refused as unsafe: on Windows they could name another folder, a
// drive or a stream.
std::shared_ptr<const FileSystem> diskFileSystem(std::string root);

// A folder on disk whose files of at most 1 MiB are kept in memory, up to
// `cacheBytes` in all. Every open still looks the file up on disk, and a file
// whose size, modification time or identity changed is read again.
std::shared_ptr<const FileSystem> cachedDiskFileSystem(std::string root, std::size_t cacheBytes);

struct EmbeddedFile {
  std::string_view name;
  std::string_view data;
};
// Files built into the program, sorted by name; no modification times.
std::shared_ptr<const FileSystem> embeddedFileSystem(std::span<const EmbeddedFile> files);

}  // namespace wardmere::http
