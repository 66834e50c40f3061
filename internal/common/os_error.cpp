/*
 * Turns an errno value into an Error that names the operation and path.
 */
#include "internal/common/os_error.hpp"

#include <cctype>
#include <cstring>
#include <string>

namespace wardmere {

Error osError(std::string_view operation, std::string_view path, int errnum) {
  std::string reason = std::strerror(errnum);
  // The cast keeps tolower defined where char is signed and the byte is negative.
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  std::string text;
  text.append(operation).append(" ").append(path).append(": ").append(reason);
  return Error(std::move(text));
}

}  // namespace wardmere
