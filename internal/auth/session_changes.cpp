// The triggers and the query behind the sessions' change version.
#include "internal/auth/session_changes.hpp"

#include <string_view>

#include "internal/database/database.hpp"

namespace wardmere::auth {
namespace {

// Temporary objects live with the connection only; "IF NOT EXISTS" makes a
// second feed over the same database share them.
constexpr std::string_view installSql =
    "CREATE TEMP TABLE IF NOT EXISTS feed_session_changes(n INTEGER NOT NULL);"
    "INSERT INTO feed_session_changes(n) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM feed_session_changes);"
    "CREATE TEMP TRIGGER IF NOT EXISTS feed_sessions_inserted AFTER INSERT ON main.sessions "
    "BEGIN UPDATE feed_session_changes SET n=n+1; END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS feed_sessions_updated AFTER UPDATE ON main.sessions "
    "BEGIN UPDATE feed_session_changes SET n=n+1; END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS feed_sessions_deleted AFTER DELETE ON main.sessions "
    "BEGIN UPDATE feed_session_changes SET n=n+1; END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS feed_users_updated AFTER UPDATE ON main.users "
    "BEGIN UPDATE feed_session_changes SET n=n+1; END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS feed_users_deleted AFTER DELETE ON main.users "
    "BEGIN UPDATE feed_session_changes SET n=n+1; END;";

}  // namespace

// Both numbers come from the write connection, because temp tables and triggers exist only on the
// connection that made them. A failure at any step gives nothing rather than a half-filled
// version.
std::optional<SessionChanges::Version> SessionChanges::read() {
  auto connection = db_->write();
  if (!installed_) {
    // The flag is set only after the install succeeds, so a failed attempt is repeated by the next
    // call.
    if (!connection.exec(installSql)) return std::nullopt;
    installed_ = true;
  }
  Version version;
  auto changes = connection.prepare("SELECT n FROM temp.feed_session_changes");
  if (!changes) return std::nullopt;
  auto row = changes->step();
  // A failed step and a missing counter row are told apart by the two tests, but both mean that no
  // version is known.
  if (!row || !*row) return std::nullopt;
  version.changes = changes->integer(0);
  // SQLite's data version does not move for commits made on the connection that asks, which is why
  // the trigger count is needed beside it.
  auto data = connection.dataVersion();
  if (!data) return std::nullopt;
  version.dataVersion = *data;
  return version;
}

}  // namespace wardmere::auth
