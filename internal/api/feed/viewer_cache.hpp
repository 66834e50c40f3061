// Who a feed connection's viewer is, from its session cookie, read again only when the accounts area says sessions changed.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "internal/api/models/models.hpp"
#include "internal/api/models/viewer.hpp"
#include "internal/auth/auth.hpp"
#include "internal/auth/session_changes.hpp"

namespace wardmere::database {
class Database;
}

namespace wardmere::api::feed {

// Tells when the sessions or users tables may have changed, as the accounts
// area reports it. Connections handling the same event share one read, since
// any change made before the event was published shows in it.
class SessionWatch {
 public:
  explicit SessionWatch(database::Database& db) : changes_(db) {}

  using Version = auth::SessionChanges::Version;

  // The version as of now, or as read for this event when another connection
  // already read it; nothing when the database cannot tell.
  std::optional<Version> read(const EventPtr& event);

 private:
  auth::SessionChanges changes_;  // guarded by `mutex_`
  std::mutex mutex_;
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
