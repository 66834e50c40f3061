// Who a feed connection's viewer is, from its session cookie, read again only when the accounts area says sessions changed.
#include "internal/api/feed/viewer_cache.hpp"

#include "internal/common/timefmt.hpp"

namespace wardmere::api::feed {

std::optional<SessionWatch::Version> SessionWatch::read(const EventPtr& event) {
  std::lock_guard lock(mutex_);
  if (event && event == readFor_) return version_;
  version_ = changes_.read();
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
    expiresAt_ = auth_->SessionExpiry(*token);
    if (!expiresAt_) version_.reset();  // gone meanwhile: look again next time
  }
  return viewer_;
}

}  // namespace wardmere::api::feed
