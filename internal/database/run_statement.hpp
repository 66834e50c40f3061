// Runs one SQL statement with its arguments bound in order.
#pragma once

#include <string_view>

#include "internal/common/error.hpp"
#include "internal/database/database.hpp"

namespace wardmere::database {

// Prepares `sql` on the connection (or transaction), binds the arguments to
// its parameters in order and runs it to the end.
template <typename... Args>
Status runStatement(Lease& connection, std::string_view sql, const Args&... args) {
  auto statement = connection.prepare(sql);
  if (!statement) return std::unexpected(statement.error());
  return statement->bindAll(args...).run();
}

}  // namespace wardmere::database
