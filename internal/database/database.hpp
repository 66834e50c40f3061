// The SQLite database: connections, statements, transactions and migrations.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/common/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace wardmere::database {

class Lease;

// A prepared statement taken from the connection's cache. Bind indexes start
// at 1, column indexes at 0. It is reset and its bindings cleared when the
// handle goes away, so the cached statement is ready for the next user.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, std::int64_t{value}); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bindNull(int index);

  // Binds the arguments to parameters 1, 2, ... in order.
  template <typename... Args>
  Statement& bindAll(const Args&... args) {
    int index = 0;
    (bind(++index, args), ...);
    return *this;
  }

  // Advances one row: true when a row is ready, false when done.
  Result<bool> step();
  // Steps until done, for statements that return no rows.
  Status run();

  bool isNull(int column) const;
  std::int64_t integer(int column) const;
  double real(int column) const;
  std::string text(int column) const;

 private:
  friend class Lease;
  Statement(sqlite3* connection, sqlite3_stmt* statement, std::atomic<std::uint64_t>* errors)
      : connection_(connection), statement_(statement), errors_(errors) {}

  sqlite3* connection_;
  sqlite3_stmt* statement_;
  std::atomic<std::uint64_t>* errors_;
};

class Database;

// One SQLite handle with its statement cache; used by one lease at a time.
struct Handle {
  std::mutex mutex;
  sqlite3* sqlite = nullptr;
  std::map<std::string, sqlite3_stmt*, std::less<>> cache;
  // Where failed calls are counted; none when null.
  std::atomic<std::uint64_t>* errors = nullptr;

  void close();
};

// Exclusive use of one handle (the write connection or a read-only one);
// statements may only be used while it lives. The lock is not recursive: code
// holding a lease of the write connection must not ask for another.
class Lease {
 public:
  explicit Lease(Handle& handle);
  Lease(Lease&&) noexcept = default;
  ~Lease() = default;

  Result<Statement> prepare(std::string_view sql);
  // Runs one or more statements that return no rows.
  Status exec(std::string_view sql);
  // Rows changed by the most recent statement.
  std::int64_t changes() const;
  // SQLite's data version of this connection: it moves with every commit of
  // another connection, so on the write connection with every other
  // process's commit.
  Result<std::int64_t> dataVersion();

  Error lastError(std::string_view context = {}) const;

 protected:
  Lease(Handle& handle, std::unique_lock<std::mutex> lock) : handle_(&handle), lock_(std::move(lock)) {}

  Handle* handle_;
  std::unique_lock<std::mutex> lock_;

 private:
  // Counts the failure on the handle, then returns it.
  std::unexpected<Error> failed(Error error) const;

  friend class Database;
};

// Holds the write connection from BEGIN IMMEDIATE until commit; rolls back
// unless committed. Taking the write lock at the start means a foreign lock
// costs one busy wait, never one per statement.
class Transaction : public Lease {
 public:
  static Result<Transaction> begin(Handle& handle);
  Transaction(Transaction&& other) noexcept;
  ~Transaction();

  Status commit();

 private:
  explicit Transaction(Handle& handle) : Lease(handle) {}
  bool open_ = false;
};

// The server's SQLite database: one write connection, whose users take turns,
// and a small pool of read-only connections, so that readers wait neither for
// a writer's transaction nor for another process's write lock (WAL).
class Database {
 public:
  static constexpr std::size_t readerCount = 4;

  // Creates the folder (owner-only), opens the file and applies the schema.
  static Result<std::unique_ptr<Database>> Open(const std::string& path);
  ~Database();

  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // The write connection.
  Lease write() { return Lease(writer_); }
  Result<Transaction> begin() { return Transaction::begin(writer_); }
  // A read-only connection: a free one when there is one, else the next in turn.
  Lease read();

  // Closes every connection; later use fails with "sql: database is closed".
  void close();

  // Calls that failed on any connection since the database was opened.
  std::uint64_t errorCount() const { return errors_.load(std::memory_order_relaxed); }

 private:
  Database() = default;

  Handle writer_;
  std::vector<std::unique_ptr<Handle>> readers_;
  std::atomic<std::size_t> nextReader_{0};
  std::atomic<std::uint64_t> errors_{0};
};

}  // namespace wardmere::database
