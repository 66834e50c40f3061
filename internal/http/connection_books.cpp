// Admission under the caps, the idle order, and closing connections for the stop.
#include "internal/http/connection_books.hpp"

namespace wardmere::http {

// Decides under one mutex which connections hold a place, and keeps the counts, the per-address
// tallies and the idle order in step with each connection's own place and state. A connection
// passes through enter, then setState as its work changes, then leave; release or an eviction may
// give its place back earlier. The wait in windDown is woken by the notifications of setState and
// leave.
void ConnectionBooks::leaveIdleOrder(Connection& connection) {
  if (connection.place == Place::general && connection.state == ConnectionState::idle) {
    idleOrder_.erase(connection.idlePlace);
  }
}

// Safe to repeat: the place ends as refused, so the leave that follows an eviction or a release
// changes no count. The idle order is handled first because it is judged by the old place.
void ConnectionBooks::uncount(Connection& connection) {
  leaveIdleOrder(connection);
  if (connection.place == Place::general) {
    --admittedCount_;
    const auto counted = perAddress_.find(connection.address);
    if (--counted->second == 0) perAddress_.erase(counted);
  } else if (connection.place == Place::reserved) {
    --reservedCount_;
  }
  connection.place = Place::refused;
}

// With a general cap of 2, both places taken and one holder idle, that holder is uncounted, the
// count drops to 1 and the newcomer brings it back to 2. With both holders active nothing can be
// evicted, and the newcomer tries for a reserved place.
Place ConnectionBooks::admit(Connection& connection) {
  const auto fromAddress = perAddress_.find(connection.address);
  const std::size_t held = fromAddress == perAddress_.end() ? 0 : fromAddress->second;
  // A trusted proxy is still tallied under its address; only the comparison with the cap is
  // waived.
  if (held < limits_.maxConnectionsPerAddress || connection.trustedProxy) {
    if (admittedCount_ >= limits_.maxConnections && !idleOrder_.empty()) {
      Connection& longest = *idleOrder_.front();
      // The place is free at once, while the socket closes later on its own loop.
      uncount(longest);
      longest.closing = true;
      longest.closeLater();
    }
    if (admittedCount_ < limits_.maxConnections) {
      ++admittedCount_;
      ++perAddress_[connection.address];
      return Place::general;
    }
  }
  if (reservedCount_ < limits_.reservedConnections) {
    ++reservedCount_;
    return Place::reserved;
  }
  return Place::refused;
}

bool ConnectionBooks::enter(const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  // Refused connections count for nothing, so that one address refused over
  // its own cap never takes the others' places.
  connection->place = admit(*connection);
  connection->reservedPlace = connection->place == Place::reserved;
  if (connection->place == Place::general) {
    connection->idlePlace = idleOrder_.insert(idleOrder_.end(), connection.get());
  }
  // Refused connections are kept here too, so that windDown closes them and waits for them as
  // well.
  connections_.insert(connection);
  return true;
}

void ConnectionBooks::leave(const std::shared_ptr<Connection>& connection) {
  {
    std::lock_guard lock(mutex_);
    connections_.erase(connection);
    uncount(*connection);
  }
  changed_.notify_all();
}

void ConnectionBooks::release(Connection& connection) {
  std::lock_guard lock(mutex_);
  uncount(connection);
}

bool ConnectionBooks::setState(const std::shared_ptr<Connection>& connection, ConnectionState state) {
  {
    std::lock_guard lock(mutex_);
    if (connection->closing && state != ConnectionState::idle) return false;
    if (connection->state != state) {
      // Must run before the state changes: it looks at the old state to tell whether the
      // connection is in the list.
      leaveIdleOrder(*connection);
      connection->state = state;
      if (state == ConnectionState::idle && connection->place == Place::general) {
        connection->idlePlace = idleOrder_.insert(idleOrder_.end(), connection.get());
      }
    }
  }
  changed_.notify_all();
  return true;
}

bool ConnectionBooks::underPressure() {
  std::lock_guard lock(mutex_);
  // Multiplying avoids the rounding of an integer division: with a cap of 10, 8 held gives 32 >=
  // 30, while 7 gives 28 and is not enough.
  return admittedCount_ * 4 >= limits_.maxConnections * 3;
}

bool ConnectionBooks::stopping() {
  std::lock_guard lock(mutex_);
  return stopping_;
}

bool ConnectionBooks::stop() {
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  stopping_ = true;
  return true;
}

void ConnectionBooks::windDown(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  const auto closeIf = [&](auto&& wanted) {
    for (const auto& connection : connections_) {
      if (wanted(*connection) && !connection->closing) {
        connection->closing = true;
        connection->closeLater();
      }
    }
  };
  // Every session ends before the runtime may go: answers in flight finish,
  // idle and taken-over connections are closed at once and wound down.
  while (!connections_.empty()) {
    // Repeated after each wake-up, since a connection that was active before may have gone idle
    // meanwhile.
    closeIf([](const Connection& connection) { return connection.state != ConnectionState::active; });
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
      closeIf([](const Connection&) { return true; });
      return;
    }
  }
}

}  // namespace wardmere::http
