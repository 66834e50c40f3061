// Tells when the accounts' sessions or users tables may have changed.
#pragma once

#include <cstdint>
#include <optional>

namespace wardmere::database {
class Database;
}

namespace wardmere::auth {

// A counter that triggers on this process's one connection move with every
// change to the sessions and users tables, and SQLite's data version, which
// moves with every commit of another process. Reading it is one small query.
class SessionChanges {
 public:
  explicit SessionChanges(database::Database& db) : db_(&db) {}

  struct Version {
    std::int64_t changes = 0;
    std::int64_t dataVersion = 0;
    bool operator==(const Version&) const = default;
  };

  // The version as of now; nothing when the database cannot tell. The caller
  // serialises calls.
  std::optional<Version> read();

 private:
  database::Database* db_;
  bool installed_ = false;
};

}  // namespace wardmere::auth
