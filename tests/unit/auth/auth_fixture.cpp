// The accounts over a fresh database, for the tests.
#include "tests/unit/auth/auth_fixture.hpp"

#include <gtest/gtest.h>

namespace wardmere::auth::testing {

// Throws because ASSERT cannot be used in a constructor. The database must be open before Accounts
// is built on it; members are destroyed in reverse order, so auth goes before db.
AuthFixture::AuthFixture(bool secure) {
  auto opened = database::Database::Open(folder.file("wardmere.db"));
  if (!opened) throw std::runtime_error(opened.error().text());
  db = std::move(*opened);
  auth = std::make_unique<Accounts>(*db, secure);
}

std::vector<std::string> AuthFixture::rows(const std::string& sql) {
  std::vector<std::string> out;
  auto connection = db->write();
  auto statement = connection.prepare(sql);
  EXPECT_TRUE(statement) << sql;
  // A failing step ends the loop like the last row does, so an error while stepping yields fewer
  // rows, not a test failure.
  while (statement && statement->step().value_or(false)) {
    out.push_back(statement->isNull(0) ? "NULL" : statement->text(0));
  }
  return out;
}

void AuthFixture::exec(const std::string& sql) {
  auto connection = db->write();
  auto done = connection.exec(sql);
  ASSERT_TRUE(done) << sql << ": " << done.error().text();
}

}  // namespace wardmere::auth::testing
