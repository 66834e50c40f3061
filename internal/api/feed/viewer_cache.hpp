#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "internal/api/models/models.hpp"
#include "internal/api/team/viewer.hpp"
#include "internal/auth/auth.hpp"

namespace wardmere::database {
class Database;
}

namespace wardmere::api::feed {

// Tells when the sessions or users tables may have changed: a counter that
// triggers on this process's one connection move with every change to them,
// and SQLite's data version, which moves with every commit of another process.
// Reading it is one small query; connections handling the same event share
// that read, since any change made before the event was published shows in it.
class SessionWatch {
 public:
  explicit SessionWatch(database::Database& db) : db_(&db) {}

  struct Version {
    std::int64_t changes = 0;
    std::int64_t dataVersion = 0;
    bool operator==(const Version&) const = default;
  };

  // The version as of now, or as read for this event when another connection
  // already read it; nothing when the database cannot tell.
  std::optional<Version> read(const EventPtr& event);

 private:
  std::optional<Version> query();

  database::Database* db_;
  std::mutex mutex_;
  bool installed_ = false;
  EventPtr readFor_;
  std::optional<Version> version_;
};

// One connection's viewer, resolved with the session lookup only when the
// session tables may have changed or the session's expiry has passed.
class ViewerCache {
 public:
  ViewerCache(auth::Accounts& auth, SessionWatch& watch, auth::RequestCookies cookies)
      : auth_(&auth), watch_(&watch), cookies_(std::move(cookies)) {}

  // The viewer now; `event` is the one being handled (null at a tick).
  Viewer resolve(const EventPtr& event = nullptr);

 private:
  auth::Accounts* auth_;
  SessionWatch* watch_;
  const auth::RequestCookies cookies_;
  std::optional<SessionWatch::Version> version_;  // absent: nothing cached
  Viewer viewer_;
  std::optional<std::int64_t> expiresAt_;  // Unix seconds; the session is valid before it
};

}  // namespace wardmere::api::feed
