// Error texts for failed system calls, as "open data/x.db: no such file or directory".
#include "internal/common/os_error.hpp"

#include <cctype>
#include <cstring>
#include <string>
#include "internal/common/ascii.hpp"

namespace wardmere {

Error osError(std::string_view operation, std::string_view path, int errnum) {
  std::string reason = std::strerror(errnum);
  if (!reason.empty()) reason[0] = ascii::lower(reason[0]);
  std::string text;
  text.append(operation).append(" ").append(path).append(": ").append(reason);
  return Error(std::move(text));
}

}  // namespace wardmere
