// The SQLite database: connections, statements, transactions and migrations.
#include "internal/database/database.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "internal/common/os_error.hpp"
#include "internal/database/schema.sql.hpp"

namespace wardmere::database {
namespace {

// Runs SQL over one writing connection and a pool of reading ones, each a Handle guarded by its
// own mutex. A Lease holds that mutex and hands out Statements from the handle's cache, so a
// Statement must end before its Lease does. A Transaction is a Lease that brackets the caller's
// work with BEGIN IMMEDIATE and COMMIT or ROLLBACK. Open readies the writer and the schema before
// any reader; close leaves null handles, which prepare and exec check for.
constexpr const char* kClosed = "sql: database is closed";

// Relaxed order is enough: the count guards no other data, and handles used on different threads
// may add to it at once.
void countFailure(std::atomic<std::uint64_t>* errors) {
  if (errors != nullptr) errors->fetch_add(1, std::memory_order_relaxed);
}

// Windows takes the wide names, which hold every character of a path.
#ifdef _WIN32
using FileStatus = struct _stat64;
int statusOf(const std::filesystem::path& path, FileStatus& info) { return ::_wstat64(path.c_str(), &info); }
// A folder takes its access list from its parent; a drive needs no making.
int makeFolder(const std::filesystem::path& folder) {
  // For C:/data/x the walk in createFolder passes the drive and its root first; both equal their
  // own root_path and count as made.
  return folder == folder.root_path() ? 0 : ::_wmkdir(folder.c_str());
}
#else
using FileStatus = struct stat;
int statusOf(const std::filesystem::path& path, FileStatus& info) { return ::stat(path.c_str(), &info); }
int makeFolder(const std::filesystem::path& folder) { return ::mkdir(folder.c_str(), 0700); }
#endif

// Creates the folder and its missing parents, owner-only.
Status createFolder(const std::filesystem::path& folder) {
  // A bare file name such as wardmere.db has no parent path, so there is nothing to make.
  if (folder.empty()) return {};
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    // For data/a this tries data, then data/a. EEXIST is the normal answer for parents already
    // there, whose permissions stay as they are.
    if (makeFolder(partial) != 0 && errno != EEXIST) return fail(osError("mkdir", partial.generic_string(), errno));
  }
  // EEXIST is also what a plain file of that name gives, so the final path is checked to be a
  // folder.
  FileStatus info{};
  if (statusOf(folder, info) != 0) return fail(osError("stat", folder.generic_string(), errno));
  if (!S_ISDIR(info.st_mode)) return fail(osError("mkdir", folder.generic_string(), ENOTDIR));
  return {};
}

}  // namespace

// Statement

Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), statement_(std::exchange(other.statement_, nullptr)), errors_(other.errors_) {}

// A moved-from Statement holds null and resets nothing. The reset also ends a read left before its
// last row, which would otherwise keep its snapshot open; the statement itself stays in the cache,
// which finalizes it.
Statement::~Statement() {
  if (statement_ != nullptr) {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
}

Statement& Statement::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(statement_, index, value);
  return *this;
}

Statement& Statement::bind(int index, double value) {
  sqlite3_bind_double(statement_, index, value);
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive this call. A view
  // whose data() is null binds NULL rather than empty text.
  sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  return *this;
}

Statement& Statement::bindNull(int index) {
  sqlite3_bind_null(statement_, index);
  return *this;
}

Result<bool> Statement::step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // Counted here, so callers that pass on a failed step must not count it again.
  countFailure(errors_);
  return fail(sqlite3_errmsg(connection_));
}

Status Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
  }
}

// Ask this before reading the column: SQLite leaves the type undefined once a read has converted
// the value. It is also how to tell NULL from the 0 that integer() and real() give for it.
bool Statement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

double Statement::real(int column) const { return sqlite3_column_double(statement_, column); }

std::string Statement::text(int column) const {
  // The blob pointer is fetched before the size, the order SQLite asks for. It is null for NULL
  // and for a zero-length value, both returned as an empty string; the explicit size keeps
  // embedded NUL bytes.
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
  const int size = sqlite3_column_bytes(statement_, column);
  return bytes == nullptr ? std::string() : std::string(bytes, static_cast<std::size_t>(size));
}

// Handle

void Handle::close() {
  // Waits for the current lease to end, so a thread must not close a handle it has leased itself.
  // A second close finds an empty cache and a null pointer and does nothing.
  std::lock_guard lock(mutex);
  for (auto& [sql, statement] : cache) sqlite3_finalize(statement);
  cache.clear();
  if (sqlite != nullptr) {
    sqlite3_close_v2(sqlite);
    sqlite = nullptr;
  }
}

// Lease

Lease::Lease(Handle& handle) : handle_(&handle), lock_(handle.mutex) {}

// Looks the text up in the cache and compiles it only on a miss. Entries stay until the handle
// closes, so pass values as parameters, not inside the text. Two live Statements with the same
// text on one lease would share one cursor and one set of bindings.
Result<Statement> Lease::prepare(std::string_view sql) {
  sqlite3* sqlite = handle_->sqlite;
  if (sqlite == nullptr) return failed(Error(kClosed));
  auto& cache = handle_->cache;
  if (auto found = cache.find(sql); found != cache.end()) return Statement(sqlite, found->second, handle_->errors);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(sqlite, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                         nullptr) != SQLITE_OK) {
    return failed(lastError());
  }
  cache.emplace(std::string(sql), statement);
  return Statement(sqlite, statement, handle_->errors);
}

Status Lease::exec(std::string_view sql) {
  sqlite3* sqlite = handle_->sqlite;
  if (sqlite == nullptr) return failed(Error(kClosed));
  // sqlite3_exec needs a terminating NUL, which a string_view does not promise. It stops at the
  // first statement that fails; those before it have already run.
  const std::string text(sql);
  if (sqlite3_exec(sqlite, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return failed(lastError());
  return {};
}

std::unexpected<Error> Lease::failed(Error error) const {
  countFailure(handle_->errors);
  return fail(std::move(error));
}

Result<std::int64_t> Lease::dataVersion() {
  auto version = prepare("PRAGMA data_version");
  if (!version) return std::unexpected(version.error());
  auto row = version->step();
  // step() has counted this failure already; only the missing row below goes through failed().
  if (!row) return std::unexpected(row.error());
  if (!*row) return failed(Error("sql: PRAGMA data_version returned no row"));
  return version->integer(0);
}

// Only INSERT, UPDATE and DELETE set this number; after another kind of statement it still tells
// of the last of those.
std::int64_t Lease::changes() const {
  return handle_->sqlite == nullptr ? 0 : sqlite3_changes64(handle_->sqlite);
}

Error Lease::lastError(std::string_view context) const {
  sqlite3* sqlite = handle_->sqlite;
  std::string text(context);
  if (!text.empty()) text += ": ";
  text += sqlite == nullptr ? kClosed : sqlite3_errmsg(sqlite);
  return Error(std::move(text));
}

// Transaction

Result<Transaction> Transaction::begin(Handle& handle) {
  Transaction transaction(handle);
  if (auto started = transaction.exec("BEGIN IMMEDIATE"); !started) return std::unexpected(started.error());
  // Set only once BEGIN has succeeded, so a failed start rolls nothing back. The move into the
  // result clears the local's flag, which keeps its destructor from ending the new transaction.
  transaction.open_ = true;
  return transaction;
}

Transaction::Transaction(Transaction&& other) noexcept
    : Lease(std::move(other)), open_(std::exchange(other.open_, false)) {}

Transaction::~Transaction() {
  // This body runs before the base class releases the lock, so the rollback finishes before
  // another user gets the connection.
  if (open_ && lock_.owns_lock()) (void)exec("ROLLBACK");
}

Status Transaction::commit() {
  auto committed = exec("COMMIT");
  if (!committed) {
    // A failed COMMIT can leave the transaction open; end it so the
    // connection is clean for the next user.
    if (handle_->sqlite != nullptr && sqlite3_get_autocommit(handle_->sqlite) == 0) (void)exec("ROLLBACK");
  }
  // Cleared on failure too, so the destructor does not roll back again; the caller gets the error
  // of COMMIT, not that of the ROLLBACK.
  open_ = false;
  return committed;
}

// Database

namespace {

// SQLite's own mutex is left out because the handle's mutex already admits one user at a time. A
// failed open usually still yields a handle, which holds the message and must be closed after it
// is read.
Status openHandle(Handle& handle, const std::string& path, int flags) {
  const int code = sqlite3_open_v2(path.c_str(), &handle.sqlite, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code == SQLITE_OK) return {};
  Error error(handle.sqlite != nullptr ? sqlite3_errmsg(handle.sqlite) : sqlite3_errstr(code));
  handle.close();
  return fail(std::move(error));
}

// A reader waits for a foreign lock only in the rare moments WAL needs one
// (recovery after a crash), as long as the writer would.
constexpr const char* kReaderSettings = "PRAGMA busy_timeout=5000; PRAGMA query_only=ON;";

// Read before the schema script runs, so that a newer database is left exactly
// as it was.
Status refuseNewerSchema(Handle& handle, const std::string& path) {
  Lease connection(handle);
  auto version = connection.prepare("PRAGMA user_version");
  if (!version) return std::unexpected(version.error());
  auto row = version->step();
  if (!row) return std::unexpected(row.error());
  // A new file reports 0 and passes, as does 3, the current version; 4 is refused.
  const std::int64_t found = *row ? version->integer(0) : 0;
  if (found <= kSchemaVersion) return {};
  return fail(fmt::format("{}: schema version {} is newer than this program knows ({}); install the newer "
                          "version again, or restore the backup taken before the upgrade",
                          path, found, kSchemaVersion));
}

}  // namespace

Result<std::unique_ptr<Database>> Database::Open(const std::string& path) {
  if (auto created = createFolder(std::filesystem::path(path).parent_path()); !created) {
    return std::unexpected(created.error());
  }
  std::unique_ptr<Database> database(new Database());
  // The handles point at a member of the Database, which stays valid because the object lives on
  // the heap and cannot be copied.
  database->writer_.errors = &database->errors_;
  if (auto opened = openHandle(database->writer_, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE); !opened) {
    return std::unexpected(opened.error());
  }
  // SQLite quietly falls back to reading a file it may not write; the first
  // write would then fail with a vaguer message.
  if (sqlite3_db_readonly(database->writer_.sqlite, "main") == 1) {
    database->close();
    return fail("open " + path + ": read-only, and the server must be able to write its database");
  }
  if (auto known = refuseNewerSchema(database->writer_, path); !known) {
    database->close();
    return std::unexpected(known.error());
  }
  // The script also sets the writer's foreign keys and busy timeout, which SQLite keeps per
  // connection. The temporary lease ends with this statement, so close() below can take the lock.
  auto applied = database->write().exec(kSchema);
  if (!applied) {
    database->close();
    return std::unexpected(applied.error());
  }
  for (std::size_t i = 0; i < readerCount; ++i) {
    auto reader = std::make_unique<Handle>();
    reader->errors = &database->errors_;
    // Read-only mode cannot create the file, so the writer must have opened it first.
    auto opened = openHandle(*reader, path, SQLITE_OPEN_READONLY);
    if (opened) opened = Lease(*reader).exec(kReaderSettings);
    if (!opened) {
      database->close();
      return std::unexpected(opened.error());
    }
    database->readers_.push_back(std::move(reader));
  }
  return database;
}

Database::~Database() { close(); }

// Tries each reader once from a rotating start, then waits for the first one tried. With 4 readers
// and a start of 5 the order is 1, 2, 3, 0, and if all are busy it blocks on 1.
Lease Database::read() {
  const std::size_t count = readers_.size();
  const std::size_t start = nextReader_.fetch_add(1, std::memory_order_relaxed);
  for (std::size_t i = 0; i < count; ++i) {
    Handle& handle = *readers_[(start + i) % count];
    std::unique_lock lock(handle.mutex, std::try_to_lock);
    if (lock.owns_lock()) return Lease(handle, std::move(lock));
  }
  return Lease(*readers_[start % count]);
}

void Database::close() {
  // Readers go first, leaving the writer to close last: the last connection out folds the WAL into
  // the database file, which a read-only one cannot do.
  for (auto& reader : readers_) reader->close();
  writer_.close();
}

}  // namespace wardmere::database
