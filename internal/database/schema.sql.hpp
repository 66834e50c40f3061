// The database schema and its version.
#pragma once

namespace wardmere::database {

// The schema version this program writes, stored as SQLite's user_version. A
// database of a higher version was written by a newer program, and is refused
// rather than touched.
inline constexpr int kSchemaVersion = 3;

// The whole schema as one idempotent script: running it on a database of any
// earlier version leaves the current one, and running it again changes nothing.
// Every change adds tables, so that no step needs to know where it starts from.
inline constexpr const char* kSchema = R"sql(
PRAGMA journal_mode=WAL;
PRAGMA foreign_keys=ON;
PRAGMA busy_timeout=5000;
CREATE TABLE IF NOT EXISTS schema_migrations (
  version INTEGER PRIMARY KEY,
  applied_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  username TEXT UNIQUE NOT NULL,
  password_hash TEXT NOT NULL,
  role TEXT NOT NULL CHECK(role IN ('admin','player')),
  player_id TEXT NOT NULL DEFAULT '',
  faction TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS sessions (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS players (
  id TEXT PRIMARY KEY,
  username TEXT NOT NULL,
  payload TEXT NOT NULL,
  last_seen INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS player_sessions (
  id INTEGER PRIMARY KEY,
  player_id TEXT NOT NULL REFERENCES players(id),
  started_at INTEGER NOT NULL,
  ended_at INTEGER
);
CREATE INDEX IF NOT EXISTS player_sessions_player_time ON player_sessions(player_id, started_at);
CREATE UNIQUE INDEX IF NOT EXISTS player_sessions_active ON player_sessions(player_id) WHERE ended_at IS NULL;
CREATE TABLE IF NOT EXISTS player_positions (
  id INTEGER PRIMARY KEY,
  player_id TEXT NOT NULL,
  x REAL NOT NULL,
  y REAL NOT NULL,
  z REAL NOT NULL,
  timestamp INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS positions_player_time ON player_positions(player_id, timestamp);
CREATE INDEX IF NOT EXISTS positions_time ON player_positions(timestamp);
CREATE TABLE IF NOT EXISTS player_deaths (
  id TEXT PRIMARY KEY,
  payload TEXT NOT NULL,
  timestamp INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS markers (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id),
  faction TEXT NOT NULL DEFAULT '',
  visibility TEXT NOT NULL,
  payload TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS world_records (
  kind TEXT NOT NULL,
  id TEXT NOT NULL,
  payload TEXT NOT NULL,
  PRIMARY KEY(kind, id)
);
CREATE TABLE IF NOT EXISTS pois (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  category TEXT NOT NULL,
  subtype TEXT NOT NULL,
  x REAL NOT NULL,
  y REAL NOT NULL,
  z REAL NOT NULL,
  source TEXT NOT NULL,
  payload TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS pois_category ON pois(category, subtype);
CREATE INDEX IF NOT EXISTS pois_coords ON pois(x, y, z);
CREATE TABLE IF NOT EXISTS world_index_metadata (
  id INTEGER PRIMARY KEY CHECK(id=1),
  payload TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS server_secrets (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
INSERT OR IGNORE INTO schema_migrations(version) VALUES(1);
CREATE TABLE IF NOT EXISTS user_logins (
  user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  last_login_at INTEGER NOT NULL
);
INSERT OR IGNORE INTO schema_migrations(version) VALUES(2);
INSERT OR IGNORE INTO schema_migrations(version) VALUES(3);
PRAGMA user_version=3;
)sql";

}  // namespace wardmere::database
