// Benchmark: one live snapshot of 1000 players through the state service, against bare SQLite writes.
// Time of one live snapshot of 1000 players through the state service, with
// and without position sampling, against the floor: the same rows written by
// a bare SQLite transaction with prepared statements.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "internal/api/state/state_service.hpp"
#include "internal/database/database.hpp"
#include "internal/metrics/metrics.hpp"

namespace wardmere::api {
namespace {

// Runs three benchmarks, each against a fresh database in a temporary folder of its own. Two send
// generated states through the service's apply and differ only in the configured sample interval;
// the third writes comparable rows through three reused prepared statements. All of them put frame
// 0 in before the clock starts, so the timed work meets players that already exist. Each iteration
// then builds its input with the benchmark's clock paused, and the remaining work is timed both by
// the library and by a separate list of samples that yields the percentiles.
constexpr int playerCount = 1000;

class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wardmere-apply-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so the pattern must be a mutable string,
    // and path_ is taken from it only after success.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  // Locals are destroyed in reverse order, so a Folder declared before the database is removed
  // only after the database object is gone.
  ~Folder() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Per-snapshot times, reported as the median and the 90th percentile in
// milliseconds beside the benchmark's own mean.
class Timings {
 public:
  template <typename Work>
  void time(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    samples_.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  void report(benchmark::State& bench) {
    std::sort(samples_.begin(), samples_.end());
    if (samples_.empty()) return;
    // With 200 sorted samples the median is index 100, the upper of the two middle values, and the
    // 90th percentile is index 180.
    bench.counters["median_ms"] = samples_[samples_.size() / 2];
    bench.counters["p90_ms"] = samples_[samples_.size() * 9 / 10];
  }

 private:
  std::vector<double> samples_;
};

// Every player a little further along a circle at each frame, so every player
// moves and gets a position event.
State frame(int step) {
  State state;
  state.Players.emplace();
  state.Players->reserve(playerCount);
  for (int i = 0; i < playerCount; ++i) {
    Player p;
    p.ID = "player-" + std::to_string(i);
    p.Username = "Survivor " + std::to_string(i);
    p.SteamID = std::to_string(76561198000000000LL + i);
    // The circle has radius 5 and advances 0.1 radian a step: player 0 goes from (10000, 8005) at
    // step 0 to about (10000.50, 8004.98) at step 1.
    p.X = 10000 + i + 5 * std::sin(step * 0.1);
    p.Y = 8000 + i + 5 * std::cos(step * 0.1);
    p.Alive = true;
    p.Health = 80;
    p.Faction = i % 3 == 0 ? "Tavrin" : "";
    state.Players->push_back(std::move(p));
  }
  return state;
}

std::unique_ptr<database::Database> openDatabase(const std::string& path) {
  auto db = database::Database::Open(path);
  if (!db) throw std::runtime_error(db.error().text());
  return std::move(*db);
}

void applySnapshots(benchmark::State& bench, std::int64_t sampleSeconds, std::string publicPlayers = "hidden") {
  Folder folder;
  auto db = openDatabase(folder.file("wardmere.db"));
  config::Config config;
  config.Database.SampleSeconds = sampleSeconds;
  config.Privacy.PublicPlayers = std::move(publicPlayers);
  metrics::Metrics metrics;
  auto service = StateService::New(*db, config, metrics);
  if (!service) throw std::runtime_error(service.error().text());
  // Everyone online and sampled once before timing starts.
  if (!(*service)->apply(frame(0), true)) throw std::runtime_error("first apply");
  int step = 1;
  Timings timings;
  for (auto _ : bench) {
    bench.PauseTiming();
    auto state = frame(step++);
    bench.ResumeTiming();
    timings.time([&] {
      auto applied = (*service)->apply(std::move(state), true);
      if (!applied) bench.SkipWithError(applied.error().text().c_str());
    });
  }
  timings.report(bench);
}

// Sampled on every snapshot: player rows, sessions and positions for all 1000.
void BM_ApplySampled(benchmark::State& bench) { applySnapshots(bench, 0); }
// Within the sample interval: no player rows at all, only memory and events.
void BM_ApplyUnsampled(benchmark::State& bench) { applySnapshots(bench, 1000000000); }
// The same with approximate public positions: every player's place moved along.
void BM_ApplyUnsampledFuzzy(benchmark::State& bench) { applySnapshots(bench, 1000000000, "fuzzy"); }

void check(int code, sqlite3* handle) {
  // A finished write returns SQLITE_DONE from sqlite3_step, while exec and prepare return
  // SQLITE_OK; any other code throws with the connection's latest message.
  if (code != SQLITE_OK && code != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(handle));
}

// The floor: the rows a sampled snapshot writes, payloads encoded beforehand.
void BM_FloorBareTransaction(benchmark::State& bench) {
  Folder folder;
  const auto path = folder.file("floor.db");
  openDatabase(path).reset();  // the same schema
  sqlite3* handle = nullptr;
  check(sqlite3_open(path.c_str(), &handle), handle);
  // Foreign keys and the busy timeout are settings of a connection, not of the file, so this bare
  // handle must set them itself.
  check(sqlite3_exec(handle, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA busy_timeout=5000", nullptr,
                     nullptr, nullptr),
        handle);
  // The order matters: write picks these by index, 0 for the player, 1 for the session and 2 for
  // the position.
  const char* sql[] = {
      "INSERT INTO players(id,username,payload,last_seen) VALUES(?,?,?,?) ON CONFLICT(id) DO UPDATE SET "
      "username=excluded.username,payload=excluded.payload,last_seen=excluded.last_seen",
      "INSERT OR IGNORE INTO player_sessions(player_id,started_at) VALUES(?,?)",
      "INSERT INTO player_positions(player_id,x,y,z,timestamp) VALUES(?,?,?,?,?)"};
  sqlite3_stmt* statements[3];
  for (int i = 0; i < 3; ++i) check(sqlite3_prepare_v2(handle, sql[i], -1, &statements[i], nullptr), handle);

  const auto write = [&](const State& state, const std::vector<std::string>& payloads, std::int64_t now) {
    // One transaction covers all 3000 statements of a snapshot; without it each statement would
    // commit by itself.
    check(sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr), handle);
    for (std::size_t i = 0; i < state.Players->size(); ++i) {
      const auto& p = (*state.Players)[i];
      sqlite3_stmt* upsert = statements[0];
      // SQLITE_STATIC makes SQLite keep the pointer without copying, so state and payloads must
      // stay alive and unchanged until the statement has been stepped.
      sqlite3_bind_text(upsert, 1, p.ID.data(), static_cast<int>(p.ID.size()), SQLITE_STATIC);
      sqlite3_bind_text(upsert, 2, p.Username.data(), static_cast<int>(p.Username.size()), SQLITE_STATIC);
      sqlite3_bind_text(upsert, 3, payloads[i].data(), static_cast<int>(payloads[i].size()), SQLITE_STATIC);
      sqlite3_bind_int64(upsert, 4, now);
      check(sqlite3_step(upsert), handle);
      // A stepped statement must be reset before new values can be bound for the next player.
      sqlite3_reset(upsert);
      sqlite3_stmt* session = statements[1];
      sqlite3_bind_text(session, 1, p.ID.data(), static_cast<int>(p.ID.size()), SQLITE_STATIC);
      sqlite3_bind_int64(session, 2, now);
      check(sqlite3_step(session), handle);
      sqlite3_reset(session);
      sqlite3_stmt* position = statements[2];
      sqlite3_bind_text(position, 1, p.ID.data(), static_cast<int>(p.ID.size()), SQLITE_STATIC);
      sqlite3_bind_double(position, 2, p.X);
      sqlite3_bind_double(position, 3, p.Y);
      sqlite3_bind_double(position, 4, p.Z);
      sqlite3_bind_int64(position, 5, now);
      check(sqlite3_step(position), handle);
      sqlite3_reset(position);
    }
    check(sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr), handle);
  };

  // The bytes the service stores: the record with both times filled.
  const auto payloadsOf = [](const State& state) {
    const auto now = timefmt::formatSeconds(timefmt::now());
    std::vector<std::string> payloads;
    // Each player is copied, so filling in the times leaves the const state untouched; payloads
    // keep the players' order because write pairs them by index.
    for (auto p : *state.Players) {
      p.SessionStart = now;
      p.UpdatedAt = now;
      payloads.push_back(encode(p));
    }
    return payloads;
  };
  const auto first = frame(0);
  write(first, payloadsOf(first), timefmt::unixSeconds(timefmt::now()));
  int step = 1;
  Timings timings;
  for (auto _ : bench) {
    bench.PauseTiming();
    const auto state = frame(step++);
    // Encoding happens outside both clocks, so the floor holds only binding, stepping and the
    // transaction.
    const auto payloads = payloadsOf(state);
    const auto now = timefmt::unixSeconds(timefmt::now());
    bench.ResumeTiming();
    timings.time([&] { write(state, payloads, now); });
  }
  timings.report(bench);
  // Statements are finalized first because sqlite3_close refuses to close a connection that still
  // has any.
  for (auto* statement : statements) sqlite3_finalize(statement);
  sqlite3_close(handle);
}

BENCHMARK(BM_FloorBareTransaction)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_ApplySampled)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_ApplyUnsampled)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_ApplyUnsampledFuzzy)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace wardmere::api

BENCHMARK_MAIN();
