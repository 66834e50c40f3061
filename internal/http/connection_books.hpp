// The listener's books of open connections: the caps, idle eviction, reserved places and the stop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "internal/http/connection.hpp"
#include "internal/http/server.hpp"

namespace wardmere::http {

class ConnectionBooks {
 public:
  explicit ConnectionBooks(const Limits& limits) : limits_(limits) {}

  // Books a new connection in the place it may take (a general one while its
  // address is under its cap and one is free or can be freed by closing the
  // connection idle longest; else a reserved one if any is left; else none,
  // and it is only told so). False when the server is stopping: it is not
  // booked at all.
  bool enter(const std::shared_ptr<Connection>& connection);
  // Takes it out of the books, on every way out of its session.
  void leave(const std::shared_ptr<Connection>& connection);
  // A connection refused after its request was read (a reserved place asked
  // for something else) gives its place back before its lingering close, so
  // that the place is there for the next one at once.
  void release(Connection& connection);

  // False when the connection was closed meanwhile (to make room, or for the
  // stop), so that it starts nothing more.
  bool setState(const std::shared_ptr<Connection>& connection, ConnectionState state);

  // Three quarters of the places held.
  bool underPressure();
  bool stopping();

  // True the first time: the caller stops accepting.
  bool stop();
  // Closes idle and taken-over connections at once, lets answers in flight
  // finish, and closes what remains at `deadline`.
  void windDown(std::chrono::steady_clock::time_point deadline);

 private:
  // With the mutex held.
  Place admit(Connection& connection);
  void leaveIdleOrder(Connection& connection);
  void uncount(Connection& connection);

  const Limits& limits_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::shared_ptr<Connection>> connections_;  // admitted and refused
  std::size_t admittedCount_ = 0;  // in general places
  std::size_t reservedCount_ = 0;
  std::map<std::string, std::size_t, std::less<>> perAddress_;  // in general places
  std::list<Connection*> idleOrder_;  // general connections waiting for a request, longest first
  bool stopping_ = false;
};

// A connection's entry in the books, left on every way out of its coroutine.
struct BookedConnection {
  ConnectionBooks& books;
  std::shared_ptr<Connection> connection;
  ~BookedConnection() { books.leave(connection); }
};

}  // namespace wardmere::http
