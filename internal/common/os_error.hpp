// Error texts for failed system calls, as "open data/x.db: no such file or directory".
#pragma once

#include <string_view>

#include "internal/common/error.hpp"

namespace wardmere {

// "open data/x.db: no such file or directory": the operation, the path and the
// system's text for `errnum`, lower-cased as operators know it from Go tools.
Error osError(std::string_view operation, std::string_view path, int errnum);

}  // namespace wardmere
