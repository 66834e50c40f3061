// Random secrets of this server, made once and kept in its database.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "internal/common/error.hpp"

namespace wardmere::database {
class Database;
}

namespace wardmere::api {

// The secret named `name`: 32 random bytes made at its first use, the same
// after every restart, different on every server. Never logged or served.
Result<std::vector<std::uint8_t>> serverSecret(database::Database& db, std::string_view name);

}  // namespace wardmere::api
