// A state service over a fresh database for the tests, with what the handlers use beside it.
#include "tests/unit/api/service_fixture.hpp"

#include <gtest/gtest.h>

namespace wardmere::api::testing {

// Sets up a running state service over a new database file and gives tests simple ways to run SQL
// and collect events. The order of construction matters: the accounts and the service are both
// built on the opened database, and the subscriber needs the service. Any step that fails throws,
// so a test never starts with half a fixture. After that, events empties the subscriber's queue,
// while rows and exec go straight to the database.
ServiceFixture::ServiceFixture(config::Config config) : path(folder.file("wardmere.db")) {
  auto opened = database::Database::Open(path);
  if (!opened) throw std::runtime_error(opened.error().text());
  db = std::move(*opened);
  accounts = std::make_unique<auth::Accounts>(*db, config.HTTP.SecureCookies);
  if (auto admin = accounts->EnsureAdmin(config.Admin.Username, config.Admin.Password); !admin) {
    throw std::runtime_error(admin.error().text());
  }
  auto made = StateService::New(*db, config, metrics);
  if (!made) throw std::runtime_error(made.error().text());
  service = std::move(*made);
  service->loadCatalog();  // as the background loop does first
  subscriber = service->subscribe({});
}

HandlerDeps ServiceFixture::deps() {
  return {*service, service->config(), *db, metrics, *accounts, service->markers(), signIn};
}

std::vector<std::string> ServiceFixture::events() {
  std::vector<std::string> out;
  // Ends at the first take that returns no event. A second call therefore gives only what arrived
  // since the first, and a test can call this once just to discard earlier events.
  for (auto next = subscriber->take(); next.event; next = subscriber->take()) {
    const auto& data = next.event->Data;
    std::string line = next.event->Type;
    if (const auto* player = std::get_if<Player>(&data)) line += " " + player->ID;
    if (const auto* ref = std::get_if<PlayerRef>(&data)) line += " " + ref->ID;
    // The status object carries clock times; its content is checked on its own.
    if (const auto* raw = std::get_if<RawJSON>(&data); raw && next.event->Type != "server.state") line += " " + raw->Text;
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> ServiceFixture::rows(const std::string& sql) {
  auto connection = db->write();
  auto statement = connection.prepare(sql);
  EXPECT_TRUE(statement) << sql;
  std::vector<std::string> out;
  if (!statement) return out;
  for (;;) {
    auto row = statement->step();
    // A failed step is recorded as a test failure, and the rows read so far are still returned.
    EXPECT_TRUE(row) << sql;
    if (!row || !*row) return out;
    out.push_back(statement->isNull(0) ? "NULL" : statement->text(0));
  }
}

void ServiceFixture::exec(const std::string& sql) {
  auto connection = db->write();
  auto done = connection.exec(sql);
  ASSERT_TRUE(done) << sql << ": " << done.error().text();
}

Player player(std::string id, double x, double y) {
  Player p;
  // Copied, not moved, because the next line still needs id for the user name.
  p.ID = id;
  p.Username = "user-" + id;
  p.X = x;
  p.Y = y;
  p.Alive = true;
  return p;
}

State snapshot(std::vector<Player> players) {
  // Only the players are set. The other lists stay unset, which is not the same as empty.
  State state;
  state.Players = std::move(players);
  return state;
}

}  // namespace wardmere::api::testing
