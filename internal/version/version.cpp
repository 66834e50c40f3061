// The program's version and the commit it was built from.
#include "internal/version/version.hpp"

#include <fmt/format.h>

namespace wardmere::version {

std::string Line(std::string_view program) { return fmt::format("{} {} (commit {})\n", program, Number(), Commit()); }

}  // namespace wardmere::version
