#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "internal/api/http/http_date.hpp"

namespace wardmere::api::http {

// A file read whole, with its modification time where the file system has one.
class OpenedFile {
 public:
  static OpenedFile owning(std::string contents, std::optional<Seconds> modified);
  static OpenedFile borrowing(std::string_view contents);

  std::string_view data() const { return borrowed_ ? *borrowed_ : std::string_view(owned_); }
  std::optional<Seconds> modified() const { return modified_; }

 private:
  std::string owned_;
  std::optional<std::string_view> borrowed_;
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

struct EmbeddedFile {
  std::string_view name;
  std::string_view data;
};
// Files built into the program, sorted by name; no modification times.
std::shared_ptr<const FileSystem> embeddedFileSystem(std::span<const EmbeddedFile> files);
// The web client's dist folder as built into the program (generated source).
std::span<const EmbeddedFile> webClientFiles();

}  // namespace wardmere::api::http
