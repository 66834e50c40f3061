// The accounts over a fresh database, for the tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "internal/auth/auth.hpp"
#include "internal/database/database.hpp"
#include "tests/support/process.hpp"

namespace wardmere::auth::testing {

// An account service over a fresh database file.
struct AuthFixture {
  explicit AuthFixture(bool secure = false);

  // The first column of every row, as text.
  std::vector<std::string> rows(const std::string& sql);
  void exec(const std::string& sql);

  wardmere::testing::TempDir folder;
  std::unique_ptr<database::Database> db;
  std::unique_ptr<Accounts> auth;
};

}  // namespace wardmere::auth::testing
