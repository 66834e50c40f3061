// Opening files below a folder on Windows, never following a reparse point or opening a device.
// Opening files below a folder on Windows: no reparse point (symbolic link,
// junction, mount point) below the folder is followed, and only a file on
// disk is opened, never a device such as NUL or CON. Windows offers no lookup
// confined to a folder, so each folder on the way is checked before the file
// is opened without following a last reparse point: a link swapped in between
// by someone who can write the folder could still be followed there.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/http/open_below.hpp"

namespace wardmere::http {
namespace {

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  // Hands the handle over to whoever closes it from now on.
  HANDLE release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

OpenError errorOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE: return OpenError::missing;
    default: return OpenError::failed;
  }
}

// UTF-8 to the system's wide text; nullopt for bytes that are no UTF-8.
std::optional<std::wstring> wide(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring converted(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, converted.data(), length);
  return converted;
}

std::vector<std::string_view> components(std::string_view name) {
  std::vector<std::string_view> parts;
  while (!name.empty()) {
    const auto slash = name.find('/');
    if (slash != 0) parts.push_back(name.substr(0, slash));
    if (slash == std::string_view::npos) break;
    name.remove_prefix(slash + 1);
  }
  return parts;
}

}  // namespace

std::expected<RegularFile, OpenError> openBelow(const std::string& root, std::string_view name, Resolution) {
  auto path = wide(root);
  if (!path) return std::unexpected(OpenError::missing);
  const std::vector<std::string_view> parts = components(name);
  if (parts.empty()) {
    // The folder itself, links included, as configured.
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(errorOf(GetLastError()));
    return std::unexpected(attributes & FILE_ATTRIBUTE_DIRECTORY ? OpenError::directory : OpenError::refused);
  }
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const auto part = wide(parts[index]);
    if (!part) return std::unexpected(OpenError::missing);
    *path += L'\\';
    *path += *part;
    if (index + 1 == parts.size()) break;  // the last is checked on its handle
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(errorOf(GetLastError()));
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return std::unexpected(OpenError::refused);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::unexpected(OpenError::missing);
  }
  // Folders open only with backup semantics; they are told apart below.
  Handle handle(CreateFileW(path->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) return std::unexpected(errorOf(GetLastError()));
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) return std::unexpected(OpenError::refused);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle.get(), &information)) return std::unexpected(OpenError::failed);
  if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return std::unexpected(OpenError::refused);
  if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::unexpected(OpenError::directory);
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle.get()), _O_RDONLY | _O_BINARY);
  if (fd < 0) return std::unexpected(OpenError::failed);
  handle.release();  // closed with the descriptor now
  RegularFile file{fs::Descriptor(fd), {}};
  if (::fstat(fd, &file.status) != 0) return std::unexpected(OpenError::failed);
  return file;
}

}  // namespace wardmere::http
