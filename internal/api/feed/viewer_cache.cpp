#include "internal/api/feed/viewer_cache.hpp"

#include "internal/common/timefmt.hpp"
#include "internal/database/database.hpp"

namespace wardmere::api::feed {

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

std::optional<SessionWatch::Version> SessionWatch::query() {
  auto connection = db_->write();
  if (!installed_) {
    if (!connection.exec(installSql)) return std::nullopt;
    installed_ = true;
  }
  Version version;
  auto changes = connection.prepare("SELECT n FROM temp.feed_session_changes");
  if (!changes) return std::nullopt;
  auto row = changes->step();
  if (!row || !*row) return std::nullopt;
  version.changes = changes->integer(0);
  auto data = connection.dataVersion();
  if (!data) return std::nullopt;
  version.dataVersion = *data;
  return version;
}

std::optional<SessionWatch::Version> SessionWatch::read(const EventPtr& event) {
  std::lock_guard lock(mutex_);
  if (event && event == readFor_) return version_;
  version_ = query();
  readFor_ = event;
  return version_;
}

Viewer ViewerCache::resolve(const EventPtr& event) {
  const auto token = cookies_.first(auth::sessionCookie);
  if (!token) return std::nullopt;
  // Read before the lookup, so that a change during the lookup shows as a new version later.
  const auto version = watch_->read(event);
  const std::int64_t now = timefmt::unixSeconds(timefmt::now());
  if (version && version == version_ && (!expiresAt_ || now < *expiresAt_)) return viewer_;

  viewer_ = auth_->Current(cookies_);
  version_ = version;
  expiresAt_.reset();
  if (viewer_) {
    auto connection = auth_->DB->read();
    auto expiry = connection.prepare("SELECT expires_at FROM sessions WHERE token_hash=?");
    auto row = expiry ? expiry->bind(1, auth::Hash(*token)).step() : Result<bool>(false);
    if (row && *row) {
      expiresAt_ = expiry->integer(0);
    } else {
      version_.reset();  // gone meanwhile: look again next time
    }
  }
  return viewer_;
}

}  // namespace wardmere::api::feed
