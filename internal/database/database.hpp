#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "internal/common/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace wardmere::database {

class Connection;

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
  friend class Connection;
  Statement(sqlite3* connection, sqlite3_stmt* statement) : connection_(connection), statement_(statement) {}

  sqlite3* connection_;
  sqlite3_stmt* statement_;
};

class Database;

// Exclusive use of the one connection; statements may only be used while it
// lives. The lock is not recursive: code holding a Connection or Transaction
// must not ask the Database for another.
class Connection {
 public:
  explicit Connection(Database& database);
  Connection(Connection&&) noexcept = default;
  ~Connection() = default;

  Result<Statement> prepare(std::string_view sql);
  // Runs one or more statements that return no rows.
  Status exec(std::string_view sql);
  // Rows changed by the most recent statement.
  std::int64_t changes() const;

  Error lastError(std::string_view context = {}) const;

 protected:
  Database* database_;
  std::unique_lock<std::mutex> lock_;
};

// Holds the connection from BEGIN until commit; rolls back unless committed.
class Transaction : public Connection {
 public:
  static Result<Transaction> begin(Database& database);
  Transaction(Transaction&& other) noexcept;
  ~Transaction();

  Status commit();

 private:
  explicit Transaction(Database& database) : Connection(database) {}
  bool open_ = false;
};

// The server's single SQLite connection. Every use goes through a Connection or
// a Transaction, which hold its mutex, so statements of different tasks take turns.
class Database {
 public:
  // Creates the folder (owner-only), opens the file and applies the schema.
  static Result<std::unique_ptr<Database>> Open(const std::string& path);
  ~Database();

  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  Connection connect() { return Connection(*this); }
  Result<Transaction> begin() { return Transaction::begin(*this); }

  // Closes the connection; later use fails with "sql: database is closed".
  void close();

 private:
  friend class Connection;
  friend class Statement;
  friend class Transaction;
  Database() = default;

  std::mutex mutex_;
  sqlite3* handle_ = nullptr;
  std::map<std::string, sqlite3_stmt*, std::less<>> cache_;
};

}  // namespace wardmere::database
